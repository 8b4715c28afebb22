#pragma once
// AppListResource: what the two list classes (AppLocalizedLists, AppLists)
// share: one property-list resource read once, whose root dictionary holds
// lists of entries, and the rule by which a list of entries is read.
//
// A bad entry never stops the program: a root that is no dictionary, a list
// that is no array, an element that is no dictionary or an entry without a
// key it needs is skipped and logged (qWarning) with the file, the list, the
// position and what is missing; the rest is used.
//
// Status (error()): 0, or Status::NoResource when there was no resource or its root was no
// dictionary (valid only with a root dictionary). A resource that is no
// property list is reported by the property-list reader and leaves the
// status as the reader left it here (0) with the object not valid.
// Read-only after construction: any thread may read it.

#include "core/ZNTObject.h"

#include <QList>
#include <QString>
#include <QStringList>

class AppListResource : public ZNTCoreLib::ZNTObject {
public:
    enum class Status : qint64 { NoResource = 1000 };

    bool isValid() const override;                 // a root dictionary was read
    FolderItem sourceFile() const { return mSource; }

protected:
    AppListResource() = default;

    // Reads file into mData; a missing file sets NoResource.
    void p_load(const FolderItem& file);
    // The dictionaries of the array under key, in order, that hold every one
    // of requiredKeys; everything else is skipped and logged. Empty when the
    // object is not valid or the key is absent.
    QList<Dictionary> p_dictionaryList(const QString& key, const QStringList& requiredKeys = {}) const;
    // A text value split at every "," without trimming; none or "" gives no items.
    static QStringList p_splitList(const QVariant& value);
    // Logs a skipped entry: "<file>: <what>; skipped".
    void p_logSkipped(const QString& what) const;

    Dictionary mData;                              // the root dictionary; null until read

private:
    FolderItem mSource;
};

