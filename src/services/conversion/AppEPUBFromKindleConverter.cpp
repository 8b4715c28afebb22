/*
 * Turns a Kindle book into an EPUB by one of two routes, chosen by the input format. For azw3 and
 * azw the reader supplies the EPUB held in the book; for mobi the extractor unpacks the book and
 * packMobiFolder() packs the files again. Both routes work in a temporary folder and move only the
 * finished EPUB out with p_deliver(). That folder goes when the route returns, so delivery has to
 * come before it.
 */
#include "services/conversion/AppEPUBFromKindleConverter.h"

#include "core/FileUtilities.h"
#include "ebook/extraction/AppBookExtractor.h"
#include "ebook/extraction/EpubWriter.h"
#include "ebook/readers/AppKindleConsumer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QXmlStreamWriter>

namespace {

// Builds the file from which a reading system learns where the package document is. opfPath counts
// from the root of the archive, so a bare name such as content.opf means the top level.
QByteArray containerDocument(const QString& opfPath)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("container"));
    xml.writeDefaultNamespace(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:container"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("rootfiles"));
    xml.writeStartElement(QStringLiteral("rootfile"));
    xml.writeAttribute(QStringLiteral("full-path"), opfPath);
    xml.writeAttribute(QStringLiteral("media-type"), QStringLiteral("application/oebps-package+xml"));
    xml.writeEndDocument();
    return bytes;
}

// The source itself when its extension is the format, else a private link
// that carries it (the extractor and the reader choose their route by it).
FolderItem sourceWithExtension(const FolderItem& source, const QString& format, const QString& workFolder)
{
    if (source.extension().compare(format, Qt::CaseInsensitive) == 0)
        return source;
    // A source named 1234.bin with format AZW3 is linked as book.azw3. The link lives in the work
    // folder and is usable only as long as that folder exists.
    const QString link = QDir(workFolder).filePath(QStringLiteral("book.") + format.toLower());
    return QFile::link(source.path(), link) ? FolderItem(link) : FolderItem();
}

} // namespace

// Each name listed here needs a branch in p_convert(), which otherwise gives no file and sets no
// status.
const QStringList& AppEPUBFromKindleConverter::inputFormats()
{
    static const QStringList formats{QStringLiteral("azw3"), QStringLiteral("azw"), QStringLiteral("mobi")};
    return formats;
}

const QStringList& AppEPUBFromKindleConverter::outputFormats()
{
    static const QStringList formats{QStringLiteral("epub")};
    return formats;
}

FolderItem AppEPUBFromKindleConverter::p_convert(const FolderItem& source, const QString&, const FolderItem& outputFolder)
{
    // Whatever the last extension is, it goes: Vol.1.mobi gives Vol.1.epub, and novel.bin gives
    // novel.epub.
    const QString name = outputName(source.name(), formatToConvert(), QStringLiteral("epub"), NameRule::DropLastExtension);
    if (sameFormat(formatToConvert(), QLatin1String("mobi")))
        return pp_convertFromMOBI(source, outputFolder, name);
    if (sameFormat(formatToConvert(), QLatin1String("azw3")) || sameFormat(formatToConvert(), QLatin1String("azw")))
        return pp_convertFromAZW3(source, outputFolder, name);
    return {};
}

FolderItem AppEPUBFromKindleConverter::pp_convertFromAZW3(const FolderItem& source, const FolderItem& outputFolder,
                                                          const QString& name)
{
    // Declared first and so destroyed last: the reader, which may work through a link in this
    // folder, is gone before the folder is removed.
    const auto work = p_workFolder(outputFolder);
    if (!work)
        return p_failed(Status::ConversionFailed, QStringLiteral("No working folder in %1").arg(outputFolder.path()));
    const FolderItem book = sourceWithExtension(source, formatToConvert(), work->path());
    const auto reader = AppBookConsumer::createOnFile<AppKindleConsumer>(book);
    const FolderItem epub = reader->epubConvertedFile();
    if (epub.isNull())
        return p_failed(Status::ConversionFailed, QStringLiteral("%1 holds no EPUB part.").arg(source.name()));
    const FolderItem delivered = p_deliver(epub.path(), outputFolder, name, OutputKind::Epub);
    if (delivered.isNull())
        return p_failed(Status::ConversionFailed, QStringLiteral("%1 could not be written.").arg(name));
    return delivered;
}

FolderItem AppEPUBFromKindleConverter::pp_convertFromMOBI(const FolderItem& source, const FolderItem& outputFolder,
                                                          const QString& name)
{
    const auto work = p_workFolder(outputFolder);
    if (!work)
        return p_failed(Status::ConversionFailed, QStringLiteral("No working folder in %1").arg(outputFolder.path()));
    AppBookExtractor extractor(sourceWithExtension(source, formatToConvert(), work->path()));
    if (!extractor.isValid())
        return p_failed(Status::ConversionFailed, QStringLiteral("%1 is no MOBI book.").arg(source.name()));
    // A subfolder of its own keeps the link and the finished archive out of what packMobiFolder()
    // gathers. If entries were skipped but the extractor's error is 0, the failure is recorded as
    // ConversionFailed, 1005.
    const FolderItem unpacked = extractor.extractAll(FolderItem(QDir(work->path()).filePath(QStringLiteral("unpacked"))));
    // A part passed over would be missing from the EPUB: no partial books.
    if (unpacked.isNull() || extractor.skippedEntries() > 0)
        return p_failed(extractor.error() ? extractor.error() : statusNumber(Status::ConversionFailed),
                        QStringLiteral("%1 could not be unpacked.").arg(source.name()));
    const QString archive = QDir(work->path()).filePath(QStringLiteral("book.epub"));
    // Only the final save is handed why. A missing package document or an unreadable file leaves
    // it empty, and the message then ends after its first sentence.
    if (QString why; !packMobiFolder(unpacked.path(), archive, &why))
        return p_failed(Status::ConversionFailed, QStringLiteral("%1 could not be packed as EPUB.").arg(source.name())
                                               + (why.isEmpty() ? QString() : u' ' + why));
    const FolderItem delivered = p_deliver(archive, outputFolder, name, OutputKind::Epub);
    if (delivered.isNull())
        return p_failed(Status::ConversionFailed, QStringLiteral("%1 could not be written.").arg(name));
    return delivered;
}

bool AppEPUBFromKindleConverter::packMobiFolder(const QString& folder, const QString& archive, QString* why)
{
    const QDir top(folder);
    // Only the top level is searched. Of several, the first by name, ignoring case, is used:
    // Book.opf wins over content.opf.
    const QStringList opfs = top.entryList({QStringLiteral("*.opf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (opfs.isEmpty())
        return false;

    // Every plain file below the folder, by its path relative to it, in a stable order.
    QStringList entries;
    QDirIterator walk(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext())
        entries.append(top.relativeFilePath(walk.next()));
    entries.sort();
    // Both files are written anew below; keeping unpacked ones would put the same name in the
    // archive twice.
    entries.removeAll(QStringLiteral("mimetype"));
    entries.removeAll(QStringLiteral("META-INF/container.xml"));

    EpubWriter epub;
    // EPUB requires this to be the first entry, and the check on delivery looks for it there, so
    // it is added before everything else.
    epub.add(QStringLiteral("mimetype"), QByteArrayLiteral("application/epub+zip"));
    epub.add(QStringLiteral("META-INF/container.xml"), containerDocument(opfs.first()));
    for (const QString& entry : std::as_const(entries)) {
        QFile file(top.filePath(entry));
        if (!file.open(QIODevice::ReadOnly))
            return false;
        epub.add(entry, file.readAll());
    }
    // Nothing is saved at the archive path until finish() has given all the bytes, so an earlier
    // failure leaves no file there.
    const std::optional<QByteArray> bytes = epub.finish();
    if (!bytes)
        return false;
    return ZNTCoreLib::zntSaveFile(FolderItem(archive), *bytes, why);
}
