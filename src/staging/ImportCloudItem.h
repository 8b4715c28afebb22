#pragma once
// ImportCloudItem: a file of cloud storage staged for import. The staged item
// (DBResourceForImport) carries the file as an entry of its "urlpath",
// "location#size#name", and the marker of its store in "metasource"; the
// file is fetched only when the item is imported.
//
// Entries: "#" inside a part is written "%23" and "%" "%25", so an entry
// always splits into three and reads back whole (a Dropbox path may hold
// "#"). Entries written before the escaping may hold more "#": the middle
// part is the size, the rest the name.
//
// Stateless; any thread.

#include "staging/DBResourceForImport.h"
#include "webservices/core/ZNTWSFolderitem.h"

#include <QList>
#include <QString>
#include <optional>

class ImportCloudItem {
public:
    // A cloud entry's three parts.
    struct Location {
        QString locationID;
        QString size;                                // as shown ("1.20 MB"); may be empty
        QString name;
    };

    // The staged item of a listed file: the title is the name as it will be
    // saved (ZNTWSFolderitem::localName: control and format characters, and
    // a leading dot, become "_", so ".hidden" is "_hidden") up to its first
    // "." ("Untitled" only for a name that leaves none: empty, "." or ".."),
    // the marker "GOOGLE_DRIVE" (with the file's description as synopsis) or
    // "DROPBOX", and one "urlpath" entry (entry()). None for none or an
    // invalid record; a record of another store gets no marker and so no
    // entry.
    static DBResourceForImportRef staged(const ZNTWebServicesCoreLib::ZNTWSFolderitemRef& item);

    static QString entry(const Location& location);
    // None for an entry that is no cloud entry (a "file:" URL, or fewer than
    // two parts).
    static std::optional<Location> location(const QString& entry);
    // The cloud entries of the item's "urlpath", read (a merged row holds
    // several); none for an item without a store's marker.
    static QList<Location> locations(const DBResourceForImport& item);
};
