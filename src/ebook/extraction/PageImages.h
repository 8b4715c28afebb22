#pragma once
// PageImages: PDF and DjVu books seen as containers of page pictures. Each
// page is one entry, named by its number (from 1) in decimal digits with at
// least four places ("0001", "0012", "12345"); extracting a name gives that
// page as TIFF bytes.
//
// PDF pages are drawn in-process through the PDF wrapper: 1 px per point of
// the media box, with the page's /Rotate and the box's origin applied (a
// /Rotate 90 Letter page gives 792 x 612). DjVu pages come from djvulibre's
// tools through ToolRunner:
//   djvused -e n <absolute file>                               page count
//   ddjvu -format=tiff -page=<n> <absolute file> <private file> one page
//   ddjvu -format=ppm -page=<n> -size=<w>x<h> <absolute file>   one page
//                                      fitted into a box, on standard output
// where <n> is written from the parsed number, never from the entry text.
// The page count, which every page checks its number against, is kept by
// the caller in a DjvuCount while the file stays as it was (FileStamp).
//
// Every function blocks its caller; `status` (when given) receives 0 or an
// ExtractionStatus code / a tool's exit code. Any thread, no shared state.

#include "ebook/extraction/FileStamp.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

namespace PageImages {

QString entryName(quint32 page);
// The page a name stands for; 0 for a name that is not all digits or is 0.
quint32 pageOf(const QString& entryName);

QStringList pdfPages(const QString& path);
std::optional<QByteArray> pdfPage(const QString& path, const QString& entryName, qint64* status = nullptr);

struct DjvuCount {
    std::optional<FileStamp> stamp;     // of the file counted; none: not counted
    qint64 pages = 0;
};
// count (may be null) is used while it matches the file and refilled when not.
QStringList djvuPages(const QString& path, qint64* status = nullptr, DjvuCount* count = nullptr);
// box valid: the page fitted into box, proportions kept (PPM); else whole (TIFF).
std::optional<QByteArray> djvuPage(const QString& path, const QString& entryName, qint64* status = nullptr,
                                   DjvuCount* count = nullptr, const QSize& box = QSize());

} // namespace PageImages
