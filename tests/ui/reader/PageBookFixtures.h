#pragma once
// Books of page pictures and PDF books for the picture and PDF panes, made
// at test time: a comic of numbered pages, a DjVu book made by c44 and
// djvm, PDFs written by QPdfWriter (and normalised by qpdf). Header only.

#include "ebook/pdf/PdfFixtures.h"
#include "support/StoredZipWriter.h"
#include "ui/reader/ReaderTestSupport.h"

#include <QBuffer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>

namespace PageBooks {

// Page 1 of the comic, 1000 x 2000: green, a blue square (0, 0, 500, 500)
// at its top left and a red band (0, 1900, 1000, 100) along its bottom.
inline constexpr QSize kTallPage{1000, 2000};
inline const QRect kTallBlue(0, 0, 500, 500);
inline const QRect kTallRed(0, 1900, 1000, 100);
// The other pages, 200 x 300, each its own colour with its number, but the
// last, 2000 x 1000.
inline constexpr QSize kSmallPage{200, 300};
inline constexpr QSize kWidePage{2000, 1000};
// The comic's broken entry: a page that is no picture.
inline constexpr int kBrokenPage = 7;
inline constexpr int kComicPages = 20;

inline QColor pageColour(int page)
{
    return QColor::fromHsv((page * 37) % 360, 160, 200);
}

inline QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, format == QByteArray("JPEG") ? 92 : -1);
    return bytes;
}

inline QImage tallPage()
{
    QImage picture(kTallPage, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QPainter painter(&picture);
    painter.fillRect(kTallBlue, Qt::blue);
    painter.fillRect(kTallRed, Qt::red);
    return picture;
}

inline QImage numberedPage(int page, QSize size = kSmallPage)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(pageColour(page));
    QPainter painter(&picture);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(size.height() / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, QString::number(page));
    return picture;
}

// "<folder>/<title>.cbz": 20 pages named p01.png ... p20.png, page 1 the
// tall one, page 20 the wide one, page 7 "p07.jpg" bytes that are no picture.
inline QString writeComic(const QString& folder, const QString& title = QStringLiteral("Moth"))
{
    const QString path = folder + u'/' + title + QStringLiteral(".cbz");
    StoredZipWriter zip(path);
    for (int page = 1; page <= kComicPages; ++page) {
        const QByteArray name = QStringLiteral("pages/p%1.%2")
                                    .arg(page, 2, 10, QLatin1Char('0'))
                                    .arg(page == kBrokenPage ? QStringLiteral("jpg") : QStringLiteral("png"))
                                    .toLatin1();
        QByteArray bytes;
        if (page == 1)
            bytes = encoded(tallPage(), "PNG");
        else if (page == kBrokenPage)
            bytes = QByteArray("this page is no picture at all");
        else if (page == kComicPages)
            bytes = encoded(numberedPage(page, kWidePage), "PNG");
        else
            bytes = encoded(numberedPage(page), "PNG");
        zip.add(name, bytes);
    }
    return zip.finish() ? path : QString();
}

// "<folder>/Dunes.djvu", 3 pages of 400 x 500 made by c44 (one per page,
// from a PPM of its numbered picture) and joined by djvm; empty when the
// tools are missing.
inline QString writeDjvu(const QString& folder)
{
    QStringList pages;
    for (int page = 1; page <= 3; ++page) {
        const QString ppm = folder + QStringLiteral("/page%1.ppm").arg(page);
        const QString djvu = folder + QStringLiteral("/page%1.djvu").arg(page);
        if (!numberedPage(page, QSize(400, 500)).save(ppm, "PPM"))
            return QString();
        if (!pdftest::runTool(QStringLiteral("c44"), {ppm, djvu}))
            return QString();
        pages.append(djvu);
    }
    const QString book = folder + QStringLiteral("/Dunes.djvu");
    if (!pdftest::runTool(QStringLiteral("djvm"), QStringList{QStringLiteral("-c"), book} + pages))
        return QString();
    return book;
}

// A PDF of pages 300 x 400 pt, each filled with its own colour and its
// number written large, made by QPdfWriter and then rewritten by qpdf.
inline QString writeNumberedPdf(const QString& folder, const QString& title, int pages)
{
    const QString raw = folder + u'/' + title + QStringLiteral(".raw.pdf");
    {
        QPdfWriter writer(raw);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(300, 400), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(90);
        painter.setFont(font);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                writer.newPage();
            painter.fillRect(QRect(0, 0, 300, 400), pageColour(page));
            painter.setPen(Qt::black);
            painter.drawText(QRect(0, 0, 300, 400), Qt::AlignCenter, QString::number(page));
        }
    }
    const QString path = folder + u'/' + title + QStringLiteral(".pdf");
    if (!pdftest::runTool(QStringLiteral("qpdf"), {raw, path}))
        return QString();
    QFile::remove(raw);
    return path;
}

// The three-page outlined fixture of the PDF tests, rewritten by qpdf.
inline QString writeOutlinedPdf(const QString& folder, const QString& title)
{
    const QString raw = writeFile(folder + u'/' + title + QStringLiteral(".raw.pdf"), pdftest::outlinedPdf());
    const QString path = folder + u'/' + title + QStringLiteral(".pdf");
    if (!pdftest::runTool(QStringLiteral("qpdf"), {raw, path}))
        return QString();
    QFile::remove(raw);
    return path;
}

// The mean difference of two pictures' channels over rect of each.
inline double meanDifferenceIn(const QImage& a, const QRect& inA, const QImage& b, const QRect& inB)
{
    return pdftest::meanDifference(a.copy(inA), b.copy(inB));
}

} // namespace PageBooks
