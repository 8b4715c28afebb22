#pragma once
// DesktopRegistration: what the desktop learns of Folvane when it is
// installed: the desktop entry "quernfield.folvane.desktop" (the program,
// its icon "quernfield.folvane" and the MIME types it opens: both groups of
// book files and the library) and a shared-mime-info package
// "quernfield.folvane.xml" for the file types the system's MIME database
// lacks. Both are made from the file-type table (AppFileTypes), so a format
// added to the registry is registered too.
//
// The entry lists, for every book extension, the type used here and the
// types the system's database and common e-book software register for it
// (AppFileTypes::knownMimeTypes), so a file manager that types a ".azw3"
// as application/x-mobi8-ebook or as application/vnd.amazon.mobi8-ebook
// offers Folvane either way, whatever the machine that made the entry knew.
//
// Which types are ours: an extension that no system type names by a glob
// gets "application/x-folvane-<extension>"; the library file is
// "application/x-folvane-library" (a sub-class of application/vnd.sqlite3),
// the contributor and collection forms are ours as well. Types of our own
// prefix that are already installed are not taken for system ones, so the
// output does not depend on an earlier installation.
//
// Not registered: ".rtfd" (and the book package ".fvbook") are folders,
// which a MIME glob cannot name. The classic type and creator codes, the
// uniform type identifiers and the package type are data of the table only.
//
// Needs AppFileTypes::initialize() first. Any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace DesktopRegistration {

constexpr const char* kDesktopFileName = "quernfield.folvane.desktop";
constexpr const char* kMimePackageName = "quernfield.folvane.xml";
constexpr const char* kIconName = "quernfield.folvane";
constexpr const char* kLibraryType = "application/x-folvane-library";

// One type the package defines.
struct OwnType {
    QString name;                // "application/x-folvane-azw"
    QString comment;             // "AZW e-book"
    QStringList globs;           // "*.azw"
    QString subClassOf;          // empty: none
};

// The extensions (with their dots) of both book groups that a glob can name.
QStringList bookExtensions();
// The extensions left out because they name folders.
QStringList folderExtensions();
// The MIME type that stands for ".ext": the system's, else ours.
QString mimeTypeForExtension(const QString& dottedExtension);
QList<OwnType> ownTypes();
// Per extension of both groups, in table order: mimeTypeForExtension(),
// then the known types; then the library. Each once.
QStringList desktopMimeTypes();
QString mimePackage();           // the shared-mime-info XML
QString desktopEntry();          // the desktop file

} // namespace DesktopRegistration
