/*
 * Turns the file-type table and the system's MIME database into the two texts a desktop
 * installation needs: the desktop entry and the MIME package. groupExtensions() gathers the
 * extensions, bookExtensions() drops the folder ones, and systemTypeFor() decides for each
 * remaining one whether a type of our own is needed. mimePackage() writes out ownTypes(), and
 * desktopEntry() writes out desktopMimeTypes(). No result is kept here between calls.
 */
#include "base/DesktopRegistration.h"

#include "base/AppFileTypes.h"

#include <QMimeDatabase>
#include <QXmlStreamWriter>

namespace DesktopRegistration {

namespace {

const QLatin1String kOwnPrefix{"application/x-folvane-"};
// Extensions that name folders (packages), which no glob can match.
const QStringList kFolderExtensions = {QStringLiteral(".rtfd"), QStringLiteral(".fvbook")};

// An extension that both groups declare is taken once, at its first place, so the e-book group
// settles the order; a null group adds nothing.
QStringList groupExtensions()
{
    QStringList all;
    for (const FileType* group : {AppFileTypes::ApplicationEbooks(), AppFileTypes::ApplicationComics()})
        if (group)
            for (const QString& extension : group->extensionList())
                if (!all.contains(extension))
                    all.append(extension);
    return all;
}

// The look-up goes by name alone, with a made-up file name: ".azw" is asked as "a.azw", and no
// such file need exist. The default type is what the database answers for a name it doesn't know,
// so it counts as no type, as does one of our own prefix. An empty result means the system has no
// type.
QString systemTypeFor(const QString& dottedExtension)
{
    const QMimeDatabase database;
    for (const QMimeType& type : database.mimeTypesForFileName(QStringLiteral("a") + dottedExtension))
        if (!type.name().startsWith(kOwnPrefix) && !type.isDefault())
            return type.name();
    return {};
}

} // namespace

QStringList bookExtensions()
{
    QStringList extensions;
    for (const QString& extension : groupExtensions())
        if (!kFolderExtensions.contains(extension))
            extensions.append(extension);
    return extensions;
}

QStringList folderExtensions()
{
    return kFolderExtensions;
}

QString mimeTypeForExtension(const QString& dottedExtension)
{
    // Answered before the database is asked, so the library keeps its type even where a system
    // type claims the extension.
    if (dottedExtension == QLatin1String(".fvl"))
        return QString::fromLatin1(kLibraryType);
    const QString system = systemTypeFor(dottedExtension);
    // mid(1) drops the dot: ".azw" without a system type becomes "application/x-folvane-azw".
    return system.isEmpty() ? kOwnPrefix + dottedExtension.mid(1) : system;
}

QList<OwnType> ownTypes()
{
    QList<OwnType> types;
    types.append({QString::fromLatin1(kLibraryType), QStringLiteral("Folvane library"), {QStringLiteral("*.fvl")},
                  QStringLiteral("application/vnd.sqlite3")});
    types.append({kOwnPrefix + QStringLiteral("fvcnt"), QStringLiteral("Folvane contributor form"),
                  {QStringLiteral("*.fvcnt")}, QString()});
    types.append({kOwnPrefix + QStringLiteral("fvser"), QStringLiteral("Folvane collection form"),
                  {QStringLiteral("*.fvser")}, QString()});
    for (const QString& extension : bookExtensions()) {
        // The same test as in mimeTypeForExtension(), so a fallback name that the desktop entry
        // lists is also defined by the package. Change the two together.
        if (!systemTypeFor(extension).isEmpty())
            continue;
        const QString bare = extension.mid(1);
        types.append({kOwnPrefix + bare, bare.toUpper() + QStringLiteral(" book"), {QLatin1Char('*') + extension},
                      QString()});
    }
    return types;
}

QStringList desktopMimeTypes()
{
    QStringList types;
    const auto add = [&types](const QString& type) {
        if (!types.contains(type))
            types.append(type);
    };
    for (const QString& extension : bookExtensions()) {
        add(mimeTypeForExtension(extension));
        // The names other machines give the extension: the entry may be
        // made where the database knows only one of them.
        for (const QString& known : AppFileTypes::knownMimeTypes(extension).value_or(QStringList()))
            add(known);
    }
    types.append(QString::fromLatin1(kLibraryType));
    return types;
}

QString mimePackage()
{
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("mime-info"));
    writer.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    for (const OwnType& type : ownTypes()) {
        writer.writeStartElement(QStringLiteral("mime-type"));
        writer.writeAttribute(QStringLiteral("type"), type.name);
        writer.writeTextElement(QStringLiteral("comment"), type.comment);
        if (!type.subClassOf.isEmpty()) {
            // An empty element closes itself, yet the attribute written next still lands in it;
            // only mime-type needs the writeEndElement() further down.
            writer.writeEmptyElement(QStringLiteral("sub-class-of"));
            writer.writeAttribute(QStringLiteral("type"), type.subClassOf);
        }
        for (const QString& glob : type.globs) {
            writer.writeEmptyElement(QStringLiteral("glob"));
            writer.writeAttribute(QStringLiteral("pattern"), glob);
        }
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

QString desktopEntry()
{
    // "%F" lets one start receive several files. The MimeType list has a semicolon after its last
    // type too: types a and b give "MimeType=a;b;".
    QStringList lines = {
        QStringLiteral("[Desktop Entry]"),
        QStringLiteral("Type=Application"),
        QStringLiteral("Name=Folvane"),
        QStringLiteral("GenericName=Library Manager"),
        QStringLiteral("Comment=Keep and read your e-books, PDFs and comics"),
        QStringLiteral("Exec=Folvane %F"),
        QStringLiteral("Icon=") + QString::fromLatin1(kIconName),
        QStringLiteral("Terminal=false"),
        QStringLiteral("Categories=Office;"),
        QStringLiteral("MimeType=") + desktopMimeTypes().join(QLatin1Char(';')) + QLatin1Char(';'),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace DesktopRegistration
