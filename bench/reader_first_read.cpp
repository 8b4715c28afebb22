// reader_first_read: one first Read of a process, offscreen: an EPUB of 30
// chapters of about 30 KB (a picture each) read as the application reads it
// (the record made on a worker, then the reader window, whose pane asks for
// the engine), timed to its first page painted: the engine's view showing the
// chapter's text (dark pixels where the page was blank). Nothing of the
// engine is started ahead (a Read at once after the start). Prints
//   first page <ms> ms, processor <ms> ms (ours), <ms> ms (the engine's
//   processes); the window at <ms> ms, the page's address at <ms> ms
// One Read a process (the first is the one measured): reader_first_read_bench.sh
// runs it several times and gives the median and best. Goal: < 1 s.
#include "BenchSupport.h"

#include "core/WorkerCall.h"
#include "ebook/extraction/EpubWriter.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookReaders.h"
#include "ui/reader/BookReaderWind.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/reader/ReaderBook.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int kChapters = 30;

QByteArray chapterPicture(int i)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray chapterText(int i)
{
    QByteArray body = "<h1>Chapter " + QByteArray::number(i) + "</h1><img src=\"../Images/p" + QByteArray::number(i)
                      + ".png\" alt=\"\"/>";
    for (int p = 0; body.size() < 30'000; ++p)
        body += "<p>Paragraph " + QByteArray::number(p)
                + " of the chapter: the river ran under the lantern quietly, and the harbour kept its morning "
                  "letters in glass, as the mountain kept the whisper of the rain.</p>\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>"
           "Chapter " + QByteArray::number(i) + "</title><link rel=\"stylesheet\" href=\"../Styles/book.css\"/></head><body>"
           + body + "</body></html>";
}

QString writeShortBook(const QString& folder)
{
    EpubWriter writer;
    writer.add(QStringLiteral("mimetype"), "application/epub+zip");
    writer.add(QStringLiteral("META-INF/container.xml"),
               "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
               "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
               "</rootfiles></container>");
    QByteArray manifest = "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>"
                          "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>";
    QByteArray spine, points;
    for (int i = 1; i <= kChapters; ++i) {
        const QByteArray n = QByteArray::number(i);
        manifest += "<item id=\"c" + n + "\" href=\"Text/c" + n + ".xhtml\" media-type=\"application/xhtml+xml\"/>"
                    "<item id=\"p" + n + "\" href=\"Images/p" + n + ".png\" media-type=\"image/png\"/>";
        spine += "<itemref idref=\"c" + n + "\"/>";
        points += "<navPoint id=\"n" + n + "\" playOrder=\"" + n + "\"><navLabel><text>Chapter " + n
                  + "</text></navLabel><content src=\"Text/c" + n + ".xhtml\"/></navPoint>";
    }
    writer.add(QStringLiteral("OEBPS/content.opf"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package version=\"2.0\" xmlns=\"http://www.idpf.org/2007/opf\" "
               "unique-identifier=\"id\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Short Book"
               "</dc:title><dc:identifier id=\"id\">urn:uuid:3</dc:identifier><dc:language>en</dc:language></metadata>"
               "<manifest>" + manifest + "</manifest><spine toc=\"ncx\">" + spine + "</spine></package>");
    writer.add(QStringLiteral("OEBPS/toc.ncx"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" "
               "version=\"2005-1\"><head/><docTitle><text>Short Book</text></docTitle><navMap>" + points + "</navMap></ncx>");
    writer.add(QStringLiteral("OEBPS/Styles/book.css"), "body{font-family:serif;margin:2em} img{max-width:100%;float:right}");
    for (int i = 1; i <= kChapters; ++i) {
        writer.add(QStringLiteral("OEBPS/Text/c%1.xhtml").arg(i), chapterText(i));
        writer.add(QStringLiteral("OEBPS/Images/p%1.png").arg(i), chapterPicture(i));
    }
    const std::optional<QByteArray> bytes = writer.finish();
    return bytes ? writeBenchFile(folder, QStringLiteral("Short Book.epub"), *bytes) : QString();
}

// The engine's view in window: found by its class's name, so that this
// program does not link the engine (the engine's libraries load when the
// program loads them).
QWidget* engineViewIn(QWidget* window)
{
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->inherits("QWebEngineView"))
            return child;
    return nullptr;
}

// Whether the view shows text: dark pixels on the page.
bool showsText(QWidget* view)
{
    const QImage shown = view->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < shown.height(); y += 2) {
        const uchar* row = shown.constScanLine(y);
        if (std::any_of(row, row + shown.width(), [](uchar grey) { return grey < 80; }))
            return true;
    }
    return false;
}

// Processor time of the processes below ours (the engine's), ms.
double childrenCpuMs()
{
    double total = 0;
    const double tick = double(::sysconf(_SC_CLK_TCK));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 13 && fields.at(1).toLongLong() == ::getpid())
            total += (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1000.0 / tick;
    }
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useSourceResourcesOffscreen(FV_SOURCE_RESOURCES);
    BookWebEngine::prepareProcess();
    QApplication app(argc, argv);
    AppBookReaders::installStandardReaders();
    BookReaderWind::testOnlySetAvailableGeometry(QRect(0, 25, 1280, 800));
    QTemporaryDir folder;
    const QString path = writeShortBook(folder.path());
    if (path.isEmpty()) {
        std::fprintf(stderr, "reader_first_read: the book could not be written\n");
        return 1;
    }
    // A window on the screen first, as the library window is when Read is chosen.
    QWidget first;
    first.resize(800, 600);
    first.show();
    runEventsUntil([] { return false; }, 300);

    QObject context;
    QElapsedTimer clock;
    QPointer<BookReaderWind> window;
    const double cpu = processCpuMs();
    clock.start();
    // As the application's Read: the record read on a worker, then the window
    // (whose pane asks for the engine) and the engine's start ahead.
    runOnWorker(
        &context, [path] { return ReaderBook::of(AppBook::bookForFile(FolderItem(path), true)->book()); },
        [&window](const ReaderBook& book) {
            window = BookReaderWind::open(book);
            BookWebEngine::startSoon();
        });
    QWidget* view = nullptr;
    double windowMs = -1, addressMs = -1;
    const bool painted = runEventsUntil(
        [&] {
            if (!window)
                return false;
            if (windowMs < 0)
                windowMs = msSince(clock);
            if (!view)
                view = engineViewIn(window);
            if (!view || !view->property("url").toUrl().path().endsWith(QLatin1String("/c1.xhtml")))
                return false;
            if (addressMs < 0)
                addressMs = msSince(clock);
            return showsText(view);
        },
        60'000);
    const double ms = msSince(clock);
    const double ours = processCpuMs() - cpu;
    if (!painted) {
        std::fprintf(stderr, "reader_first_read: the first page was not painted\n");
        return 1;
    }
    std::printf("first page %.1f ms, processor %.1f ms (ours), %.1f ms (the engine's processes); the window at %.1f ms, "
                "the page's address at %.1f ms\n",
                ms, ours, childrenCpuMs(), windowMs, addressMs);
    // The window goes as the application's event loop would let it go: its
    // unpacked book is removed (on the pool the application waits for).
    if (window)
        window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
