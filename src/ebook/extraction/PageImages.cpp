/*
 * Turns page numbers into entry names and back, and produces a named page through the PDF wrapper
 * or djvulibre's tools. Both page functions begin with pageOf, so a name that gives no page number
 * ends as kNotFound before a document is opened or a tool started. djvuPage also goes through
 * djvuPages to learn the count, and a count that fails there passes its status on. A caller that
 * keeps one DjvuCount across calls spares a djvused run for each page while the file is unchanged.
 */
#include "ebook/extraction/PageImages.h"

#include "core/ToolRunner.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFPage.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

namespace PageImages {

namespace {

// A page number past this is no page of a real book; it also keeps the
// number inside what the tools' option parsers read.
constexpr quint32 kMaxPage = 10'000'000;

void setStatus(qint64* status, qint64 value)
{
    if (status)
        *status = value;
}

// Encodes in memory, with no file involved. None comes back for a null picture and when the writer
// refuses, as it does where Qt has no TIFF image plugin.
std::optional<QByteArray> tiffBytes(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setQuality(100);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

QString pageEntryName(quint32 page)
{
    // Four is a minimum width, not a cut: 7 gives "0007" and 12345 stays "12345". Sorting the
    // names as text therefore matches page order only up to 9999.
    return QStringLiteral("%1").arg(page, 4, 10, QLatin1Char('0'));
}

quint32 pageOf(const QString& entryName)
{
    // Twelve digits at most keeps the conversion below far inside 64 bits. Leading zeros are
    // allowed, so "12" and "0012" are both page 12.
    if (entryName.isEmpty() || entryName.size() > 12)
        return 0;
    // Checked by hand because toULongLong would also accept surrounding spaces.
    for (QChar c : entryName) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    const qulonglong page = entryName.toULongLong();
    // Compared before narrowing: 4294967297 cast straight to 32 bits would come out as page 1.
    return page > kMaxPage ? 0 : quint32(page);
}

QStringList pdfPages(const QString& path)
{
    QStringList names;
    const ZNTPDFLib::ZNTPDFDocument document{FolderItem(path)};
    // There is no status here, so a document that cannot be opened and one without pages both give
    // an empty list.
    if (!document.isValid())
        return names;
    const quint32 count = document.pageCount();
    for (quint32 page = 1; page <= count; ++page)
        names.append(pageEntryName(page));
    return names;
}

std::optional<QByteArray> pdfPage(const QString& path, const QString& entryName, qint64* status)
{
    setStatus(status, 0);
    // Stores the code and yields the empty optional, so a failing branch is a single return.
    const auto fail = [status](qint64 code) {
        setStatus(status, code);
        return std::nullopt;
    };
    const quint32 position = pageOf(entryName);
    if (position == 0)
        return fail(ExtractionStatus::kNotFound);
    const ZNTPDFLib::ZNTPDFDocument document{FolderItem(path)};
    if (!document.isValid())
        return fail(ExtractionStatus::kUnreadable);
    if (position > document.pageCount())
        return fail(ExtractionStatus::kNotFound);
    const auto page = document.page(position);
    if (!page || !page->isValid())
        return fail(ExtractionStatus::kUnreadable);
    const QRectF box = page->bounds(ZNTPDFLib::ZNTPDFPage::mediaBox);
    // Fractions of a point are dropped: a 595.28 x 841.89 box is drawn at 595 x 841.
    QSize size(int(box.width()), int(box.height()));
    // In C++ -90 % 180 is -90, hence qAbs. 90, 270 and -90 swap the sides; 0 and 180 leave them.
    if (qAbs(page->rotation()) % 180 == 90)
        size.transpose();
    // Also catches a box less than one point wide or high, which was cut to 0 above.
    if (size.isEmpty())
        return fail(ExtractionStatus::kUnreadable);
    const std::optional<QByteArray> tiff = tiffBytes(document.renderPage(position, size));
    return tiff ? tiff : fail(ExtractionStatus::kUnreadable);
}

QStringList djvuPages(const QString& path, qint64* status, DjvuCount* count)
{
    setStatus(status, 0);
    const std::optional<FileStamp> stamp = FileStamp::ofPath(path);
    qint64 pages = 0;
    // Two empty optionals compare equal, so stamp is tested on its own: without that, a file that
    // cannot be stamped would match a count never filled and show 0 pages.
    if (count && stamp && count->stamp == stamp) {
        pages = count->pages;
    } else {
        ToolRequest request;
        request.tool = QStringLiteral("djvused");
        request.arguments = {QStringLiteral("-e"), QStringLiteral("n"), path};
        request.timeoutMs = ExtractionLimits::listTimeoutMs();
        request.outputCap = 4096;
        ToolRunner runner;
        const ToolResult result = runner.run(request);
        setStatus(status, ExtractionStatus::fromTool(result));
        if (!result.succeeded())
            return QStringList();
        bool ok = false;
        pages = QString::fromLatin1(result.standardOutput).trimmed().toLongLong(&ok);
        if (!ok || pages < 0)
            pages = 0;
        // The stamp was taken before the tool ran. If the file changes during the count, the next
        // call sees a different stamp and counts again.
        if (count)
            *count = DjvuCount{stamp, pages};
    }
    QStringList names;
    // Names stop at kMaxPage because pageOf answers 0 for anything beyond it.
    for (qlonglong page = 1; page <= qMin<qlonglong>(pages, kMaxPage); ++page)
        names.append(pageEntryName(quint32(page)));
    return names;
}

std::optional<QByteArray> djvuPage(const QString& path, const QString& entryName, qint64* status, DjvuCount* count,
                                   const QSize& box)
{
    setStatus(status, 0);
    const quint32 page = pageOf(entryName);
    // The default QSize() is -1 x -1, which is not valid and asks for the whole page. 0 x 100 is
    // valid but empty, and is refused.
    if (page == 0 || (box.isValid() && box.isEmpty())) {
        setStatus(status, ExtractionStatus::kNotFound);
        return std::nullopt;
    }
    // ddjvu answers a page past the end with the last one; that is no such page.
    if (page > quint32(djvuPages(path, status, count).size())) {
        // A failed count also gives an empty list; its own code is kept, and only a clean count
        // turns into kNotFound.
        if (status && *status == 0)
            *status = ExtractionStatus::kNotFound;
        return std::nullopt;
    }
    ToolRequest request;
    request.tool = QStringLiteral("ddjvu");
    request.timeoutMs = ExtractionLimits::entryTimeoutMs();
    ToolRunner runner;
    if (box.isValid()) {
        // The picture comes on standard output: a header and three bytes a pixel.
        const qint64 bytes = qint64(box.width()) * box.height() * 3 + 64;
        // A 600 x 800 box allows 1440064 bytes. The product is taken in qint64, so a huge box
        // cannot wrap round to a small number and pass.
        if (bytes > ExtractionLimits::maxEntryBytes()) {
            setStatus(status, ExtractionStatus::kTooLarge);
            return std::nullopt;
        }
        request.arguments = {QStringLiteral("-format=ppm"), QStringLiteral("-page=%1").arg(page),
                             QStringLiteral("-size=%1x%2").arg(box.width()).arg(box.height()), path};
        request.outputCap = bytes;
        const ToolResult result = runner.run(request);
        setStatus(status, ExtractionStatus::fromTool(result));
        // A cut picture would lack its last rows, so it is dropped even when the tool itself
        // succeeded.
        if (!result.succeeded() || result.outputCut || result.standardOutput.isEmpty())
            return std::nullopt;
        return result.standardOutput;
    }
    QTemporaryDir scratch; // private: two books' page 1 never share a file
    if (!scratch.isValid()) {
        setStatus(status, ExtractionStatus::kUnreadable);
        return std::nullopt;
    }
    const QString output = scratch.filePath(QStringLiteral("page.tif"));
    request.arguments = {QStringLiteral("-format=tiff"), QStringLiteral("-page=%1").arg(page), path, output};
    // The picture goes to the file here, so this cap only has to hold the tool's messages.
    request.outputCap = 64 * 1024;
    const ToolResult result = runner.run(request);
    setStatus(status, ExtractionStatus::fromTool(result));
    if (!result.succeeded())
        return std::nullopt;
    QFile file(output);
    // Checked before anything is read into memory. A file that is missing has size 0, passes here
    // and fails at open.
    if (file.size() > ExtractionLimits::maxEntryBytes()) {
        setStatus(status, ExtractionStatus::kTooLarge);
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setStatus(status, ExtractionStatus::kUnreadable);
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace PageImages
