/*
 * Builds the data of the reader tests: encoded pictures, container and package documents as text,
 * zips on disk, and an extractor that serves entries from a list. The documents go either into
 * zip, which writes a real archive, or into MemoryExtractor, which needs none. The extractor
 * counts its calls and notes the names asked for, and tests read both to see what a reader
 * fetched. A test's own calls count too, so compare the counter just before and after the step in
 * question.
 */
#include "ReaderFixtures.h"

#include "ebook/extraction/ArchiveFixtures.h"
#include "support/ReferenceTools.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

namespace ReaderFixtures {

namespace {

QByteArray encoded(int width, int height, Qt::GlobalColor colour, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format is passed by name, as a buffer has no file ending to derive it from.
    image.save(&buffer, format);
    return bytes;
}

} // namespace

QString firstValue(const ZNTDCElementsSet::List& elements)
{
    return elements.isEmpty() ? QString() : elements.first()->toString();
}

QByteArray png(int width, int height, Qt::GlobalColor colour)
{
    return encoded(width, height, colour, "PNG");
}

QByteArray jpeg(int width, int height)
{
    return encoded(width, height, Qt::blue, "JPEG");
}

ToolResult runTool(const QString& tool, const QStringList& arguments, const QString& folder)
{
    return runToolForFixture(tool, arguments, folder);
}

bool zip(const QString& path, const QList<std::pair<QString, QByteArray>>& entries)
{
    QList<FixtureEntry> fixture;
    for (const auto& [name, bytes] : entries)
        fixture.append({name, bytes});
    QDir().mkpath(QFileInfo(path).path());
    return ArchiveFixtures::writeWithLibarchive(path, "zip", fixture);
}

QByteArray container(const QStringList& fullPaths)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n"
                      "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                      "  <rootfiles>\n";
    for (const QString& path : fullPaths)
        text += "    <rootfile full-path=\"" + path.toUtf8() + "\" media-type=\"application/oebps-package+xml\"/>\n";
    return text + "  </rootfiles>\n</container>\n";
}

QByteArray opf(const QString& metadata, const QString& manifest, const QString& spine, const QString& guide)
{
    // Both texts go in with one arg call, so a "%20" inside an href is not taken for a place
    // marker. Spine and guide are formatted separately and appended for the same effect.
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<package version=\"2.0\" xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"id\">\n"
                                  "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                  "xmlns:opf=\"http://www.idpf.org/2007/opf\">%1</metadata>\n"
                                  "<manifest>%2</manifest>\n")
                       .arg(metadata, manifest);
    // Null leaves the element out, while an empty string writes an empty element.
    if (!spine.isNull())
        text += QStringLiteral("<spine toc=\"ncx\">%1</spine>\n").arg(spine);
    if (!guide.isNull())
        text += QStringLiteral("<guide>%1</guide>\n").arg(guide);
    return (text + QStringLiteral("</package>\n")).toUtf8();
}

MemoryExtractor::MemoryExtractor(const QString& sourcePath, const QList<std::pair<QString, QByteArray>>& entries)
    : mEntries(entries)
{
    if (!QFileInfo::exists(sourcePath))
        writeFile(sourcePath, QByteArray());
    mSource = FolderItem(sourcePath);
}

QStringList MemoryExtractor::list()
{
    ++calls;
    QStringList names;
    for (const auto& entry : mEntries)
        names << entry.first;
    return names;
}

std::optional<QByteArray> MemoryExtractor::extract(const QString& entryName)
{
    ++calls;
    // Noted before the search, so names that are not found appear in asked as well. If two entries
    // share a name, the first one answers.
    asked << entryName;
    for (const auto& [name, bytes] : mEntries) {
        if (name == entryName)
            return bytes;
    }
    return std::nullopt;
}

FolderItem MemoryExtractor::extract(const FolderItem& destination, const QString& entryName)
{
    // extractAll does its own counting, so either branch adds one call.
    if (entryName.isEmpty())
        return extractAll(destination);
    ++calls;
    // A single entry is not written to disk; the caller gets a null item.
    return FolderItem();
}

FolderItem MemoryExtractor::extractAll(const FolderItem& destination)
{
    ++calls;
    QDir().mkpath(destination.path());
    for (const auto& [name, bytes] : mEntries) {
        if (name.endsWith(u'/'))
            QDir().mkpath(destination.path() + u'/' + name);
        else
            writeFile(destination.path() + u'/' + name, bytes);
    }
    return destination;
}

void MemoryExtractor::setSource(const FolderItem& source)
{
    ++calls;
    // A null source keeps the old one. The entries stay the same in either case.
    if (!source.isNull())
        mSource = source;
}

} // namespace ReaderFixtures
