#pragma once
// ZNTAppUpdateItem: one release as the update feed describes it. The whole
// state is the feed's root dictionary, kept as it is (not copied):
//
//   "major", "minor", "bug"  integers      version_major, version_minor, version_bug
//   "stage"                  "d" "a" "b" "f" version_stage, version_stageCode (0..3)
//   "released"               date          released
//   "sizeinfo"               text          sizeDescription
//   "description"            Base64 of the UTF-8 bytes of an HTML text: description
//   "appname"                text          appName
//   "downloads"              array of {"platform": "osx" | "windows" | "unix", "url"}
//
// Getters of absent keys give the empty text, 0 or no date; the integer
// getters read a number stored as text, other text as 0. Built on the update
// checker's worker thread and handed over afterwards: one thread at a time.

#include "core/ZNTObjectWithProperties.h"

#include <QDateTime>

class QDomNode;

namespace ZNTAppUpdaterLib {

class ZNTAppUpdateItem : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    ZNTAppUpdateItem() = default;                  // an empty dictionary
    explicit ZNTAppUpdateItem(const Dictionary& properties); // shares properties
    // The node's XML (a "plist" element, or a document holding one) read as a
    // property list; a root dictionary becomes the properties, anything else
    // leaves the item empty.
    explicit ZNTAppUpdateItem(const QDomNode& node);

    QString description() const;                   // decoded from Base64, as UTF-8
    void setDescription(const QString& html);      // Base64 in lines of 76 characters
    QDateTime released() const;                    // invalid when absent or not a date
    void setReleased(const QDateTime& date);
    QString version_stage() const;
    void setVersion_stage(const QString& stage);
    qint64 version_bug() const;
    void setVersion_bug(qint64 value);
    qint64 version_major() const;
    void setVersion_major(qint64 value);
    qint64 version_minor() const;
    void setVersion_minor(qint64 value);
    QString sizeDescription() const;
    void setSizeDescription(const QString& text);
    // "a" 1, "b" 2, "f" 3 (letter case ignored); anything else 0. Setting 1,
    // 2 or 3 stores its letter, any other code "d".
    qint64 version_stageCode() const;
    void setVersion_stageCode(qint64 code);
    QString appName() const;
    void setAppName(const QString& name);

    // The "url" of the first "downloads" entry whose "platform" is this
    // system's ("unix" here), letter case ignored; empty when none.
    QString downloadUrlForActivePlatform() const;
    static QString activePlatformName();          // "osx", "windows", "unix", or empty

protected:
    bool p_parseXml(const QDomNode& node);

private:
    qint64 p_integer(const QString& key) const;
};

} // namespace ZNTAppUpdaterLib
