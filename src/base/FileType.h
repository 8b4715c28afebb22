#pragma once
// FileType: one file type the application declares: its name (written like a
// MIME type; drops and filters name a type by it), its extensions ("." and
// lower case, joined by ";"), the classic type and creator codes and the
// uniform type identifier. A type registers itself the first time it is
// turned into its name (toString()); windows then find it by name.
// Made once during start-up and read-only afterwards: read it on any
// thread. The registry belongs to the event-loop thread.

#include "core/FolderItem.h"

#include <QList>
#include <QString>
#include <QStringList>

class FileType {
public:
    QString Name;
    QString Extensions;   // ".cbz;.cbr"; empty for the folder type
    QString MacType;      // four characters, or empty
    QString MacCreator;
    QString MimeType;
    bool Imported = false;
    QString ConformsTo;
    QString UTI;

    // The name; the first call registers the type.
    QString toString() const;

    QStringList extensionList() const;             // the parts of Extensions
    // Whether ".ext" is one of the extensions: the argument is lower-cased and
    // must carry its dot; nothing is trimmed.
    bool hasExtension(const QString& dottedExtension) const;
    // Whether the item's extension is one of the extensions (none: false).
    bool matches(const FolderItem& item) const;
    // A file-dialog filter: "Name (*.cbz *.cbr)".
    QString nameFilter() const;

    // The registered types, in the order they registered.
    static QList<const FileType*> registeredTypes();
    static const FileType* registeredType(const QString& name); // letter case ignored; nullptr
    static void testOnlyClearRegistry();
};
