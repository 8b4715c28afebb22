#pragma once
// The reader benches' book and the engine's figures: a generated EPUB of
// chapters with a picture each, and the processor time of the engine's
// processes (those below ours), read from /proc.
#include "BenchSupport.h"

#include "ebook/extraction/EpubWriter.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <unistd.h>

namespace {

// A small picture of its own colour for chapter i, as PNG.
inline QByteArray chapterPicture(int i)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Chapter i: a heading, its picture and paragraphs up to about bytes.
inline QByteArray chapterPage(int i, qint64 bytes)
{
    QByteArray body = "<h1>Chapter " + QByteArray::number(i) + "</h1><img src=\"../Images/p" + QByteArray::number(i)
                      + ".png\" alt=\"\"/>";
    for (int p = 0; body.size() < bytes; ++p)
        body += "<p>Paragraph " + QByteArray::number(p)
                + " of the chapter: the river ran under the lantern quietly, and the harbour kept its morning "
                  "letters in glass, naive and plain, as the mountain kept the whisper of the rain.</p>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
           "Chapter " + QByteArray::number(i) + "</title><link rel=\"stylesheet\" href=\"../Styles/book.css\"/></head><body>"
           + body + "</body></html>";
}

// The NCX's navMap: 10 parts of 10 sections of 3 chapters (300 points in 3 levels).
// An EPUB of chapters chapters of about 30 KB (chapter big of bigBytes), a
// picture each, titled title, with navMap the points of its NCX, written to
// "<title>.epub" in folder; empty when it could not be written.
inline QString writeChapterBook(const QString& folder, const QByteArray& title, int chapters, int big, qint64 bigBytes,
                                const QByteArray& navMap)
{
    EpubWriter writer;
    writer.add(QStringLiteral("mimetype"), "application/epub+zip");
    writer.add(QStringLiteral("META-INF/container.xml"),
               "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
               "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
               "</rootfiles></container>");
    QByteArray manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                          "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>";
    QByteArray spine;
    for (int i = 1; i <= chapters; ++i) {
        const QByteArray n = QByteArray::number(i);
        manifest += "<item id=\"c" + n + "\" href=\"Text/c" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"p" + n + "\" href=\"Images/p" + n + ".png\" media-type=\"image/png\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
    }
    writer.add(QStringLiteral("OEBPS/content.opf"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package version=\"2.0\" xmlns=\"http://www.idpf.org/2007/opf\" "
               "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" + title
               + "</dc:title><dc:identifier id=\"id\">urn:uuid:" + QCryptographicHash::hash(title, QCryptographicHash::Md5).toHex() + "</dc:identifier><dc:language>en</dc:language></metadata>"
               "<manifest>" + manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>");
    writer.add(QStringLiteral("OEBPS/toc.ncx"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
               "version=\"2005-1\"><head/><docTitle><text>" + title + "</text></docTitle><navMap>" + navMap + "</navMap></ncx>");
    writer.add(QStringLiteral("OEBPS/Styles/book.css"), "body{font-family:serif;margin:2em} img{max-width:100%;float:right}");
    for (int i = 1; i <= chapters; ++i) {
        writer.add(QStringLiteral("OEBPS/Text/c%1.xhtml").arg(i), chapterPage(i, i == big ? bigBytes : 30'000));
        writer.add(QStringLiteral("OEBPS/Images/p%1.png").arg(i), chapterPicture(i));
    }
    const std::optional<QByteArray> bytes = writer.finish();
    return bytes ? writeBenchFile(folder, QString::fromUtf8(title) + QStringLiteral(".epub"), *bytes) : QString();
}

// The fields of /proc/<pid>/stat after the command's name (the state
// first); empty when it cannot be read.
inline QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// The processes below ours (the engine's), from /proc.
inline QList<qint64> engineProcesses()
{
    QHash<qint64, qint64> parents;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toLongLong());
    }
    QList<qint64> found;
    const qint64 self = ::getpid();
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        for (qint64 up = it.value(), hops = 0; up > 1 && hops < 8; up = parents.value(up, 0), ++hops)
            if (up == self) {
                found.append(it.key());
                break;
            }
    }
    return found;
}

// Processor time of the engine's processes, ms.
inline double engineCpuMs()
{
    const double tick = double(::sysconf(_SC_CLK_TCK));
    double total = 0;
    for (const qint64 pid : engineProcesses()) {
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 13)
            total += (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / tick;
    }
    return total;
}

// A field of /proc/<pid>/<file> given in kB ("VmRSS:", "Pss:"), in MB;
// 0 when it cannot be read.
inline double procMB(qint64 pid, const char* file, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The memory the engine's processes hold, MB: their proportional share of
// the pages they map (a library they share with each other counted once).
inline double engineProcessesMB()
{
    double total = 0;
    for (const qint64 pid : engineProcesses())
        total += procMB(pid, "smaps_rollup", "Pss:");
    return total;
}

} // namespace
