// The book records at import speed and in bounded memory:
//  - 1,000 generated EPUBs (varied OPFs: one to three creators, series or
//    none, the cover named by a meta, a manifest property or the guide;
//    JPEG covers of 40-120 KB) loaded as records with their metadata and
//    cover, against a Python reader (zipfile, xml.etree: container, OPF,
//    title, creators, the cover's bytes) in the same run;
//  - a 500-page CBZ and a stored CBR: the record loaded and page 1 decoded,
//    then page 250 read and decoded;
//  - a generated 2 GB CBZ paged through to the end, with the peak resident
//    memory of this process (getrusage).
// One line per goal at the end says whether it was met:
//   EPUBs >= 400 books/s and at least Python's rate;
//   comic load + page 1 < 150 ms, page 250 < 50 ms (CBZ and CBR);
//   2 GB CBZ paged through with peak RSS < 400 MB.
// The figures are the best of three runs. A decoded page is a new 8 MB
// picture: on a loaded machine the first touch of that memory, not the
// reading, can dominate (the line "decoding it alone" shows it).

#include "ArchiveFixtures.h"
#include "BenchSupport.h"
#include "core/ToolRunner.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/formats/ZNTEBookEPUB.h"
#include "ebook/readers/AppBookConsumer.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <sys/resource.h>

namespace {

// Besides setting the number of files written, this is the count main compares with the list
// makeEpubs returns. Every path also goes on one python3 command line, so a much larger value can
// run into the system's limit on argument length.
constexpr int kBooks = 1000;
// Must stay at 250 or more, because timeComic asks for page 250, and it also checks the record's
// page count against this value.
constexpr int kComicPages = 500;
// The 64-bit type matters beyond this line: 512 * 4194304 is 2147483648, one more than a 32-bit
// int holds, and main computes that product for the last goal. The size is also a multiple of 8,
// which the fill loop in writeBigCbz needs to reach every byte.
constexpr qint64 kBigEntryBytes = 4 * 1024 * 1024;
constexpr int kBigEntries = 512;   // 2 GiB

// A picture of bands with grain (noise of the given amplitude), JPEG-encoded.
QByteArray jpegOf(int width, int height, int seed, int quality, int grain = 256)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Seeding from the argument makes the noise repeatable, so each run of the program measures
    // the same pictures.
    QRandomGenerator random{quint32(seed)};
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Squares of 16 x 16 pixels share a value, which grows along the diagonal: x = 40, y =
            // 20, seed = 3 gives 2 + 1 + 3 = 6. The seed shifts the bands, so pictures differ even
            // apart from the noise.
            const int band = (x / 16 + y / 16 + seed) % 255;
            const int noise = int(random.bounded(grain));
            // At the default grain of 256 green is noise alone. With a smaller grain the noise is
            // added to the band and wraps at 256, so band 250 with noise 20 gives 14. More noise
            // makes the JPEG larger, which is how the callers steer the file size.
            line[x] = qRgb(band, grain == 256 ? noise : (band + noise) % 256, (band * 3) % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// Covers from about 40 KB to about 120 KB.
QList<QByteArray> makeCovers()
{
    QList<QByteArray> covers;
    // Sizes run from 160 x 220 at i = 0 to 292 x 396 at i = 11. The index is the seed as well, so
    // no two covers are the same picture.
    for (int i = 0; i < 12; ++i)
        covers.append(jpegOf(160 + i * 12, 220 + i * 16, i, 60));
    return covers;
}

// Derives every variation from n by remainders, so a book's OPF is the same in each run. For n =
// 4: 4 % 3 = 1 gives two creators (names 4 and 0) and a cover named by its manifest property, and
// an even n gives a series, here "Series 4" with index 5.
QByteArray opfFor(int n)
{
    const QStringList names = {"Ann Writer", "Bo Teller", "Cy Poet", "Di Scribe", "Ed Author"};
    QString creators;
    // The bound is inclusive, so a book has at least one creator; both readers treat a book
    // without one as a failure.
    for (int c = 0; c <= n % 3; ++c)
        creators += QStringLiteral("<dc:creator opf:role=\"aut\">%1</dc:creator>").arg(names[(n + c) % names.size()]);
    QString metas;
    if (n % 2 == 0)
        metas += QStringLiteral("<meta name=\"calibre:series\" content=\"Series %1\"/><meta name=\"calibre:series_index\" content=\"%2\"/>")
                     .arg(n % 17).arg(n % 9 + 1);
    // The item is in every manifest, but exactly one hint marks it as the cover: the meta when n %
    // 3 is 0, this property when it is 1, the guide when it is 2.
    QString coverItem = QStringLiteral("<item id=\"cover-image\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"%1/>")
                            .arg(n % 3 == 1 ? QStringLiteral(" properties=\"cover-image\"") : QString());
    if (n % 3 == 0)
        metas += QStringLiteral("<meta name=\"cover\" content=\"cover-image\"/>");
    const QString guide = n % 3 == 2 ? QStringLiteral("<guide><reference type=\"cover\" href=\"images/cover.jpg\"/></guide>") : QString();
    // Each single arg() fills the lowest marker still left, so the order of the calls below must
    // follow %1 to %6; the last call fills %7 to %9 together. %1 occurs twice and both places get
    // n. The number for %3 is padded to five digits, so n = 42 gives 9780306400042, and 10 + n %
    // 15 keeps the year between 2010 and 2024.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">\n"
               "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
               "<dc:title>Book number %1</dc:title>%2<dc:language>en</dc:language>"
               "<dc:identifier id=\"id\" opf:scheme=\"ISBN\">97803064%3</dc:identifier>"
               "<dc:publisher>House %4</dc:publisher><dc:date>20%5-01-01</dc:date>"
               "<dc:subject>Subject %6</dc:subject><dc:description>A description of book %1.</dc:description>%7\n"
               "</metadata>\n<manifest>%8<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
               "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/></manifest>\n"
               "<spine toc=\"ncx\"><itemref idref=\"c1\"/></spine>%9</package>\n")
        .arg(n).arg(creators).arg(n % 100000, 5, 10, QLatin1Char('0')).arg(n % 89).arg(10 + n % 15).arg(n % 31)
        .arg(metas, coverItem, guide)
        .toUtf8();
}

// Gives up at the first file that can't be written and returns an empty list, not the part done so
// far; main recognises the failure by the count.
QStringList makeEpubs(const QString& folder)
{
    const QList<QByteArray> covers = makeCovers();
    const QByteArray container =
        "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
    QStringList files;
    for (int n = 0; n < kBooks; ++n) {
        const QString path = folder + QStringLiteral("/book%1.epub").arg(n, 4, 10, QLatin1Char('0'));
        // The EPUB container format wants mimetype as the first entry. The names have to agree
        // with each other: the container's full-path is the OPF entry below, and the OPF's
        // images/cover.jpg is relative to its folder, hence OEBPS/images/cover.jpg.
        const QList<FixtureEntry> entries = {
            {QStringLiteral("mimetype"), "application/epub+zip"},
            {QStringLiteral("META-INF/container.xml"), container},
            {QStringLiteral("OEBPS/content.opf"), opfFor(n)},
            {QStringLiteral("OEBPS/c1.xhtml"), "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><p>Text.</p></body></html>"},
            {QStringLiteral("OEBPS/images/cover.jpg"), covers[n % covers.size()]},
        };
        if (!ArchiveFixtures::writeWithLibarchive(path, "zip", entries))
            return {};
        files.append(path);
    }
    return files;
}

// The peer looks for the cover by property, then meta, then guide, which covers all three kinds
// opfFor writes. It must print nothing but the rate, since pythonRate converts its whole output to
// a number. A failed assert ends the script with an error, so a book it could not read never
// yields a rate.
const char* kPython = R"PY(
import sys, time, zipfile, xml.etree.ElementTree as ET
OPF = '{http://www.idpf.org/2007/opf}'
DC = '{http://purl.org/dc/elements/1.1/}'
CN = '{urn:oasis:names:tc:opendocument:xmlns:container}'
def read(path):
    with zipfile.ZipFile(path) as z:
        root = ET.fromstring(z.read('META-INF/container.xml'))
        opf_path = root.find(CN + 'rootfiles/' + CN + 'rootfile').get('full-path')
        folder = opf_path.rsplit('/', 1)[0] + '/' if '/' in opf_path else ''
        opf = ET.fromstring(z.read(opf_path))
        meta = opf.find(OPF + 'metadata')
        title = meta.findtext(DC + 'title')
        creators = [c.text for c in meta.findall(DC + 'creator')]
        items = opf.find(OPF + 'manifest').findall(OPF + 'item')
        href = None
        for i in items:
            if 'cover-image' in (i.get('properties') or ''):
                href = i.get('href')
        if href is None:
            for m in meta.findall(OPF + 'meta'):
                if m.get('name') == 'cover':
                    for i in items:
                        if i.get('id') == m.get('content'):
                            href = i.get('href')
        if href is None:
            guide = opf.find(OPF + 'guide')
            if guide is not None:
                for r in guide.findall(OPF + 'reference'):
                    if r.get('type') == 'cover':
                        href = r.get('href')
        cover = z.read(folder + href) if href else b''
        return title, creators, cover
files = sys.argv[1:]
best = 1e9
for _ in range(3):
    start = time.perf_counter()
    for f in files:
        title, creators, cover = read(f)
        assert title and creators and len(cover) > 1000
    best = min(best, time.perf_counter() - start)
print(len(files) / best)
)PY";

// The script keeps its own clock, so starting the interpreter and importing modules don't count
// against Python. A result of 0 stands for "not measured": main then prints a ratio of 0 and
// counts the comparison as missed.
double pythonRate(const QStringList& files)
{
    ToolRequest request;
    request.tool = QStringLiteral("python3");
    // With -c, Python puts the arguments after the script into sys.argv[1:], which is where the
    // script takes its file list from.
    request.arguments = QStringList{QStringLiteral("-c"), QString::fromUtf8(kPython)} + files;
    request.timeoutMs = 600'000;
    const ToolResult result = ToolRunner().run(request);
    if (!result.succeeded()) {
        std::fprintf(stderr, "python peer failed: %s\n", result.standardError.constData());
        return 0;
    }
    return QString::fromUtf8(result.standardOutput).trimmed().toDouble();
}

// Creates a new record for each file in each run, so no run profits from metadata an earlier
// record holds. A single unreadable book makes the whole result 0, which misses both EPUB goals
// instead of giving a rate for fewer books.
double ourRate(const QStringList& files)
{
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (const QString& file : files) {
            const auto record = ZNTEBookLib::ZNTEBook::create<ZNTEBookLib::ZNTEBookEPUB>(
                AppBookConsumer::createOnFile(FolderItem(file)));
            const auto cover = record->cover();
            // The check is inside the timed part, as the assert is in the Python script, so both
            // sides really have to deliver title, creators and cover bytes.
            if (record->title().isEmpty() || record->authors().isEmpty() || !cover || cover->size() < 1000) {
                std::fprintf(stderr, "%s was not read\n", qPrintable(file));
                return 0;
            }
        }
        keepBest(best, timer);
    }
    return files.size() / best;
}

// The padding to four digits makes the order by name the same as the order by number: page0002
// sorts before page0010, while page2 would sort after page10.
QString pageName(int page)
{
    return QStringLiteral("pages/page%1.jpg").arg(page, 4, 10, QLatin1Char('0'));
}

// Comic pages: a few distinct page pictures (1200 x 1800, grain like a
// scan's: about 600 KB each), repeated.
QList<QByteArray> makePages()
{
    QList<QByteArray> pages;
    for (int i = 0; i < 4; ++i)
        pages.append(jpegOf(1200, 1800, 100 + i, 85, 24));
    return pages;
}

bool writeCbz(const QString& path, const QList<QByteArray>& pages)
{
    QList<FixtureEntry> entries;
    // Pages count from 1 while the pictures are indexed from 0, so with four pictures page 1 takes
    // pages[1] and page 4 takes pages[0]. writeCbr picks the same way, which gives both comics the
    // same content.
    for (int page = 1; page <= kComicPages; ++page)
        entries.append({pageName(page), pages[page % pages.size()]});
    return ArchiveFixtures::writeWithLibarchive(path, "zip", entries);
}

// A stored RAR 4, a page at a time: the fixture writer's blocks without
// its marker and archive header (20 bytes) and end block (7).
bool writeCbr(const QString& path, const QList<QByteArray>& pages)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An archive without entries supplies the parts that may occur only once in the file: the
    // start, written before the loop, and the end block, written after it.
    const QByteArray empty = ArchiveFixtures::rar4({});
    file.write(empty.left(20));
    for (int page = 1; page <= kComicPages; ++page) {
        const QByteArray one = ArchiveFixtures::rar4({{pageName(page), pages[page % pages.size()]}});
        // 27 is the 20 bytes cut at the front plus the 7 at the end: from a one-page archive of
        // 1000 bytes, bytes 20 to 992 are written. If the fixture writer's header sizes change,
        // these numbers and the two around the loop must change together.
        file.write(one.mid(20, one.size() - 27));
    }
    file.write(empty.right(7));
    return true;
}

// The large defaults serve twice: any real time replaces them in std::min, and when timeComic
// returns them after a failure they exceed both limits, so the goals count as missed.
struct ComicTimes { double firstMs = 1e9; double middleMs = 1e9; };

ComicTimes timeComic(const QString& path)
{
    ComicTimes best;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        // The record is created anew in each run and after the timer has started, so the first
        // figure includes opening the comic and finding its pages.
        const auto record = ZNTEBookLib::ZNTEBook::create<ZNTEBookLib::ZNTEBookComic>(AppBookConsumer::createOnFile(FolderItem(path)));
        const auto cover = record->page(1);
        const QImage first = cover ? QImage::fromData(*cover) : QImage();
        const double firstMs = timer.nsecsElapsed() / 1e6;
        // Restarted on the same record, so the second figure holds only fetching and decoding page
        // 250, without the cost of opening.
        timer.restart();
        const auto middle = record->page(250);
        const QImage page = middle ? QImage::fromData(*middle) : QImage();
        const double middleMs = timer.nsecsElapsed() / 1e6;

        // Checked after both times are taken, so the checks add nothing to them. A page that could
        // not be read shows up here as a null image, just like one that did not decode.
        if (first.isNull() || page.isNull() || record->numberOfPages() != kComicPages) {
            std::fprintf(stderr, "%s: pages were not read\n", qPrintable(path));
            return {};
        }
        best.firstMs = std::min(best.firstMs, firstMs);
        best.middleMs = std::min(best.middleMs, middleMs);
    }
    return best;
}

// 512 entries of 4 MiB that start as JPEG data, written streaming (stored).
bool writeBigCbz(const QString& path)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_zip_set_compression_store(a);
    if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    // Can stay uninitialised because the loop below overwrites all of it for each page. The one
    // buffer is reused for all entries, so writing the file needs little memory and barely raises
    // the peak that main reads afterwards.
    QByteArray bytes(kBigEntryBytes, Qt::Uninitialized);
    for (int page = 1; page <= kBigEntries; ++page) {
        // Each page gets its own start value, so the entries differ. It must not be 0, because the
        // shifts and XORs below would then yield only zeros; an odd factor times 1 to 512 is never
        // 0 modulo 2^64.
        quint64 x = 0x9E3779B97F4A7C15ull * quint64(page);
        for (qint64 i = 0; i + 8 <= bytes.size(); i += 8) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(bytes.data() + i, &x, 8);
        }
        // Has to follow the fill loop, which would otherwise overwrite the signature. Only the
        // start looks like a JPEG, so these pages can be read but not decoded; main just counts
        // their bytes.
        std::memcpy(bytes.data(), "\xFF\xD8\xFF\xE0", 4);   // read as a JPEG by its signature
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname_utf8(entry, pageName(page).toUtf8().constData());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // The size goes into the entry before its header is written and must equal the number of
        // bytes passed to archive_write_data.
        archive_entry_set_size(entry, bytes.size());
        archive_write_header(a, entry);
        archive_write_data(a, bytes.constData(), size_t(bytes.size()));
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
    return true;
}

// The value is a high-water mark for the whole life of the process and never falls, so it includes
// the EPUB and comic steps before the big file. On Linux ru_maxrss is in KiB, which main's
// conversions rely on.
long peakRssKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);   // picture plug-ins; nothing is drawn
    // Removes the folder with all generated files when main returns, on the early error returns
    // too.
    QTemporaryDir dir;
    std::printf("Writing %d EPUBs...\n", kBooks);
    const QStringList epubs = makeEpubs(dir.path());
    if (epubs.size() != kBooks) {
        std::fprintf(stderr, "the EPUBs were not written\n");
        return 1;
    }
    const double ours = ourRate(epubs);
    const double python = pythonRate(epubs);
    std::printf("\nEPUB records with metadata and cover: %.0f books/s; Python zipfile + xml.etree: %.0f books/s (ratio %.2f)\n",
                ours, python, python > 0 ? ours / python : 0.0);

    std::printf("Writing the comics...\n");
    const QList<QByteArray> pages = makePages();
    const QString cbz = dir.filePath(QStringLiteral("long.cbz"));
    const QString cbr = dir.filePath(QStringLiteral("long.cbr"));
    if (!writeCbz(cbz, pages) || !writeCbr(cbr, pages)) {
        std::fprintf(stderr, "the comics were not written\n");
        return 1;
    }
    // What decoding alone costs (best of three), to tell it from reading.
    double decodeMs = 1e9;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer decode;
        decode.start();
        // The three runs decode pictures 0, 1 and 2, which have the same size and grain, so the
        // best of them stands for a page in general.
        const QImage page = QImage::fromData(pages.at(run % pages.size()));
        decodeMs = std::min(decodeMs, decode.nsecsElapsed() / 1e6);
    }
    std::printf("A page: %lld KB, 1200x1800; decoding it alone takes %.1f ms\n", qint64(pages.first().size() / 1024), decodeMs);
    const ComicTimes zipTimes = timeComic(cbz);
    const ComicTimes rarTimes = timeComic(cbr);
    std::printf("CBZ (%d pages): load + page 1 decoded %.1f ms, page 250 decoded %.1f ms\n", kComicPages, zipTimes.firstMs, zipTimes.middleMs);
    std::printf("CBR (%d pages, stored): load + page 1 decoded %.1f ms, page 250 decoded %.1f ms\n", kComicPages, rarTimes.firstMs, rarTimes.middleMs);

    std::printf("Writing the 2 GB CBZ...\n");
    const QString big = dir.filePath(QStringLiteral("big.cbz"));
    if (!writeBigCbz(big)) {
        std::fprintf(stderr, "the 2 GB CBZ was not written\n");
        return 1;
    }
    // Taken after the file is written, to show how much of the final peak was already reached
    // before paging began.
    const long rssBefore = peakRssKiB();
    QElapsedTimer timer;
    timer.start();
    qint64 read = 0;
    {
        const auto record = ZNTEBookLib::ZNTEBook::create<ZNTEBookLib::ZNTEBookComic>(AppBookConsumer::createOnFile(FolderItem(big)));
        for (qint64 page = 1; page <= record->numberOfPages(); ++page) {
            // The bytes are released after each turn, so this loop holds one page at a time. A
            // page that can't be read adds nothing, which leaves the total short and fails the
            // goal at the end.
            if (const auto bytes = record->page(page))
                read += bytes->size();
        }
    }
    // Read after the block has closed, so the time includes destroying the record.
    const double bigSeconds = timer.nsecsElapsed() / 1e9;
    const long rssPeak = peakRssKiB();
    std::printf("2 GB CBZ paged through: %.0f MB read in %.1f s; peak RSS %.0f MB (%.0f MB before)\n", read / 1e6, bigSeconds,
                rssPeak / 1024.0, rssBefore / 1024.0);

    std::printf("\n");
    printGoal("EPUB records >= 400 books/s", ours >= 400, QStringLiteral("%1 books/s").arg(ours, 0, 'f', 0));
    // The test for python > 0 is needed because a failed peer returns 0, which any rate of ours
    // would match.
    printGoal("EPUB records at least Python's rate", python > 0 && ours >= python,
              QStringLiteral("%1 vs %2 books/s").arg(ours, 0, 'f', 0).arg(python, 0, 'f', 0));
    printGoal("CBZ load + page 1 decoded < 150 ms", zipTimes.firstMs < 150, QStringLiteral("%1 ms").arg(zipTimes.firstMs, 0, 'f', 1));
    printGoal("CBZ page 250 decoded < 50 ms", zipTimes.middleMs < 50, QStringLiteral("%1 ms").arg(zipTimes.middleMs, 0, 'f', 1));
    printGoal("CBR load + page 1 decoded < 150 ms", rarTimes.firstMs < 150, QStringLiteral("%1 ms").arg(rarTimes.firstMs, 0, 'f', 1));
    printGoal("CBR page 250 decoded < 50 ms", rarTimes.middleMs < 50, QStringLiteral("%1 ms").arg(rarTimes.middleMs, 0, 'f', 1));
    // Requires the exact total of 2147483648 bytes as well as the memory limit, so a reader that
    // skips pages can't meet the goal by using little memory. The limit is compared in KiB: 400 *
    // 1024 = 409600.
    printGoal("2 GB CBZ paged through with peak RSS < 400 MB", read == kBigEntries * kBigEntryBytes && rssPeak < 400 * 1024,
              QStringLiteral("%1 MB").arg(rssPeak / 1024.0, 0, 'f', 0));
    // Missed goals don't change the exit code; only failing to write the test files returns 1. A
    // script that wants the outcome has to read the goal lines.
    return 0;
}
