#pragma once
// ZNTPreference: the base of an application's preferences. One dictionary of
// typed values, kept in the XML property list "<identifier>.plist" in the
// user's preferences folder (ZNTBundledApp::preferencesFolder()), stamped with
// the layout version under "PreferenceVersion". A subclass gives the
// identifier, the version and its defaults (p_init), and typed accessors over
// the raw keys, which only subclasses reach.
//
// Loading (p_read(), which a subclass calls last in its own constructor, so
// that its p_init() takes part):
//  - a readable file: its entries; every default key it lacks gets its
//    default (so a newer layout's keys, and keys dropped by hand, read as
//    their defaults, a true default staying true); another version is
//    stamped with ours; when anything was added or stamped the file is
//    written back at once;
//  - no file: the defaults, written at once;
//  - a file that is no property list with a dictionary root: the defaults in
//    memory, status NoFile; the damaged file stays until the next change.
// Every change through setValue() or defaultStatus() writes the whole file
// at once, through the settings writer (SettingsWriter: on a worker,
// atomically; a read of the file meanwhile sees the change, and the
// application waits for the writes at quit), so a crash loses little and the
// event-loop thread never waits on the disk.
//
// Status codes (Status, error()): NoFile the file was missing or unreadable
// at load (the object's UnreadableFile); NotWritten a write had no file to
// go to, or failed (known when the settings writer reports back, on the
// event-loop thread). Nothing here throws.
// Valid when the identifier is not empty and a dictionary is held.
// Threads: value() may be read from any thread; setValue(), write() and
// defaultStatus() belong to the event-loop thread. The dictionary itself
// (serialize()) is shared: use it on the event-loop thread only.

#include "core/ZNTObject.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>

namespace ZNTApplicationLib {

class ZNTPreference : public ZNTCoreLib::ZNTObject {
public:
    using ZNTObject::deserialize;
    using ZNTObject::serialize;

    enum class Status : qint64 {
        NoFile = statusNumber(ZNTObject::Status::UnreadableFile),
        NotWritten = 1001,
    };

    bool isValid() const override;
    void defaultStatus() override;                 // the defaults replace every entry; written
    QVariantList keys() const;                     // empty when not valid
    // Asks the settings writer for the whole dictionary in the file; false
    // when not valid or there is no file to go to.
    bool write();
    QString bundleIdentifier() const { return mBundleID; }
    QString version() const { return mVersion; }

    void deserialize(const Dictionary& data) override; // adopts data itself (not a copy); none changes nothing
    Dictionary serialize() const override;         // the dictionary itself (none before loading)

    // The preference file, whether or not it exists; none without identifier
    // or preferences folder.
    virtual FolderItem p_prefFile() const;

protected:
    static const QString kVersionKey;              // "PreferenceVersion"

    // Stores the identity; reads nothing yet (see p_read()). A default file
    // is kept only when it exists.
    ZNTPreference(const QString& identifier, const QString& version, const FolderItem& defaultFile);

    QVariant value(const QString& key) const;      // none when missing or not valid
    void setValue(const QString& key, const QVariant& value); // ignored when not valid; written at once

    void p_read();
    bool p_initFromFile(const FolderItem& file);   // true when a dictionary is held afterwards
    bool p_checkPrefVersion() const;               // "PreferenceVersion", as text, equals version()
    void p_updateRequired();                       // stamps version()
    // A fresh dictionary holding "PreferenceVersion" only; a subclass calls
    // the base first, then adds its defaults with setValue().
    virtual void p_init();

private:
    Dictionary pp_defaults();                      // what defaultStatus() would load
    void pp_loadDefaults();                        // defaultStatus() without the write

    const QString mBundleID;
    const QString mVersion;
    FolderItem mDefaultFile;
    Dictionary mPreferences;                       // guarded by mMutex for reads off the event-loop thread
    bool mLoading = false;                         // no writes while the store loads
    mutable QMutex mMutex;
    std::unique_ptr<QObject> mWrites;              // the writes' answers come only while this lives
};

} // namespace ZNTApplicationLib
