// How fast the cloud listings become records, against Python in the same
// run: 20 Google Drive search pages of 500 file resources and 5 Dropbox
// listing pages of 2,000 entries, made here, each read with the session's
// own page reader (JsonItem, then ZNTGoogleDriveSession::recordsOfPage or
// ZNTDropboxSession::recordsOfPage) and walked: every record's id, name,
// size, kind of item and (Drive) parent ids. Python reads the same bytes
// with json.loads and makes the same walk over the dictionaries. Goal: at
// least 0.8x Python's rate for each. And the merge of a whole-drive
// listing, 10,000 files into 500 folders (ZNTGoogleDriveSession::
// p_mergeFilesAndFolders), in under 100 ms.
// The machines that run this are shared: each side is timed in the CPU time
// of its own process, the two take turns over several rounds, and the goal
// is judged on the median of the rounds' ratios.
#include "BenchPeers.h"

#include "webservices/cloud/ZNTDropboxSession.h"
#include "webservices/cloud/ZNTGoogleDriveSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace ZNTGoogleServicesLib;
using ZNTWebServicesCoreLib::ZNTWSFolderitemRef;

namespace {

// 20 x 500 makes 10,000 resources, and the 5 x 2,000 entries below make 10,000 too, so the two
// services are compared over equally many records in pages of different size.
constexpr int kDrivePages = 20;
constexpr int kDrivePageItems = 500;
constexpr int kDropboxPages = 5;
constexpr int kDropboxPageEntries = 2000;
constexpr int kMergeFolders = 500;
constexpr int kMergeFiles = 10000;

// main fills these three before anything reads them, and nothing changes them later. The walks
// take no arguments, so they can be handed over as plain functions, and repeated walks see the
// same bytes.
QList<QByteArray> gDrivePages;
QList<QByteArray> gDropboxPages;
QByteArray gMergeListing;

QByteArray number(qint64 n)
{
    return QByteArray::number(n);
}

// A file resource as the service writes one: ids of 33 characters, sizes as texts.
QByteArray driveResource(int page, int item, bool folder)
{
    // Counts on across the pages, so no id appears twice: item 7 of page 3 is 3 x 500 + 7 = 1507.
    const QByteArray n = number(page * kDrivePageItems + item);
    const QByteArray id = "1Xk" + n.rightJustified(8, '0') + "aQz_Lp-7RtYwVb2NcMdEf90";
    // Only 37 parent ids occur, the same on each page. Item 40 gets number 40 % 37 = 3, written
    // 0003.
    const QByteArray parent = "0BwF" + number(item % 37).rightJustified(4, '0') + "pQrStUvWxYz12345aBcD";
    const QByteArray title = folder ? QByteArray("Folder " + n) : QByteArray("The Salt Roads, volume " + n + ".epub");
    // The varying date digits stay one digit long: 1 + item % 9 runs from 1 to 9 behind
    // "2023-11-0", and item % 10 from 0 to 9 behind "2024-03-1", so each date is a real day. Most
    // fields are not read by the walks; they are there because a parser has to get past them.
    QByteArray json = "{\"kind\":\"drive#file\",\"id\":\"" + id + "\",\"etag\":\"\\\"MTcwOTI4NTYwMDAwMA\\\"\",\"selfLink\":"
                      "\"https://www.googleapis.com/drive/v2/files/" + id + "\",\"webContentLink\":\"https://drive.google.com/uc?id="
                      + id + "&export=download\",\"alternateLink\":\"https://drive.google.com/file/d/" + id + "/view?usp=drivesdk\","
                      "\"iconLink\":\"https://drive-thirdparty.googleusercontent.com/16/type/application/epub+zip\",\"title\":\""
                      + title + "\",\"mimeType\":\"" + (folder ? "application/vnd.google-apps.folder" : "application/epub+zip")
                      + "\",\"labels\":{\"starred\":false,\"hidden\":false,\"trashed\":false,\"restricted\":false,\"viewed\":true},"
                      "\"copyRequiresWriterPermission\":false,\"createdDate\":\"2023-11-0" + number(1 + item % 9)
                      + "T10:15:30.123Z\",\"modifiedDate\":\"2024-03-1" + number(item % 10) + "T08:00:00.000Z\","
                      "\"modifiedByMeDate\":\"2024-03-10T08:00:00.000Z\",\"lastViewedByMeDate\":\"2024-03-12T09:30:00.000Z\","
                      "\"markedViewedByMeDate\":\"1970-01-01T00:00:00.000Z\",\"version\":\"" + number(100 + item) + "\","
                      "\"parents\":[{\"kind\":\"drive#parentReference\",\"id\":\"" + parent + "\",\"selfLink\":"
                      "\"https://www.googleapis.com/drive/v2/files/" + id + "/parents/" + parent + "\",\"parentLink\":"
                      "\"https://www.googleapis.com/drive/v2/files/" + parent + "\",\"isRoot\":" + (item % 37 ? "false" : "true")
                      + "}],\"userPermission\":{\"kind\":\"drive#permission\",\"etag\":\"\\\"p1\\\"\",\"id\":\"me\",\"role\":\"owner\","
                      "\"type\":\"user\"},\"quotaBytesUsed\":\"" + number(100000 + item * 13) + "\",\"ownerNames\":[\"Ada Lovelace\"],"
                      "\"lastModifyingUserName\":\"Ada Lovelace\",\"editable\":true,\"copyable\":true,\"writersCanShare\":true,"
                      "\"shared\":false,\"explicitlyTrashed\":false,\"appDataContents\":false,\"headRevisionId\":\"0B" + n + "\","
                      "\"spaces\":[\"drive\"]";
    // Folders get none of these fields, so they add no size to the sums. Files get an
    // originalFilename that differs from the title, and the Python walk prefers it; the sums agree
    // only if the record's name follows the same preference.
    if (!folder) {
        json += ",\"downloadUrl\":\"https://www.googleapis.com/drive/v2/files/" + id + "?alt=media&source=downloadUrl\","
                "\"originalFilename\":\"salt_roads_" + n + ".epub\",\"fileExtension\":\"epub\",\"fullFileExtension\":\"epub\","
                "\"md5Checksum\":\"9e107d9d372bb6826bd81d3542a419d6\",\"fileSize\":\"" + number(100000 + item * 13) + "\"";
    }
    return json + '}';
}

QByteArray drivePage(int page)
{
    QByteArray json = "{\"kind\":\"drive#fileList\",\"etag\":\"\\\"l1\\\"\",\"selfLink\":\"https://www.googleapis.com/drive/v2/files"
                      "?maxResults=500\",\"incompleteSearch\":false,";
    // The last page has no token, as nothing follows it. Pages 0 to 18 have one, and its length
    // goes into the sum of both walks.
    if (page + 1 < kDrivePages)
        json += "\"nextPageToken\":\"~!!~AI9FV7Q" + number(page).rightJustified(6, '0') + "Zm9vYmFyYmF6cXV4\",";
    json += "\"items\":[";
    for (int item = 0; item < kDrivePageItems; ++item) {
        if (item > 0)
            json += ',';
        // Every 25th item is a folder, which makes 20 folders and 480 files on a page.
        json += driveResource(page, item, item % 25 == 0);
    }
    return json + "]}";
}

QByteArray dropboxPage(int page)
{
    QByteArray json = "{\"entries\":[";
    for (int entry = 0; entry < kDropboxPageEntries; ++entry) {
        const QByteArray n = number(page * kDropboxPageEntries + entry);
        const bool folder = entry % 25 == 0;
        // The path's last part is the name in lower case and has the same length. The Python walk
        // measures this part, and the sums compare lengths only, so the case makes no difference
        // to them.
        const QByteArray path = "/books/shelf " + number(entry % 40) + "/the salt roads, volume " + n + (folder ? "" : ".epub");
        if (entry > 0)
            json += ',';
        json += "{\".tag\":\"" + QByteArray(folder ? "folder" : "file") + "\",\"name\":\"The Salt Roads, volume " + n
                + (folder ? "" : ".epub") + "\",\"path_lower\":\"" + path + "\",\"path_display\":\"" + path + "\",\"id\":\"id:a4ayc_80_OEAAAAAAAA"
                + n.rightJustified(6, '0') + "\"";
        // Here the size is a JSON number, while the Drive resources carry theirs as text, so the
        // two walks exercise different conversions. Folders have neither size nor dates.
        if (!folder) {
            json += ",\"client_modified\":\"2024-03-1" + number(entry % 10) + "T08:00:00Z\",\"server_modified\":\"2024-03-1"
                    + number(entry % 10) + "T08:00:01Z\",\"rev\":\"a1c10ce0dd78" + n + "\",\"size\":" + number(100000 + entry * 13)
                    + ",\"is_downloadable\":true,\"content_hash\":\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\"";
        }
        json += '}';
    }
    // Each page has a cursor, the last one too; only has_more tells the end. The walks read the
    // cursor and not the flag, since the pages are already at hand.
    return json + "],\"cursor\":\"AAGvMzk" + number(page) + "ZXhhbXBsZQ\",\"has_more\":" + (page + 1 < kDropboxPages ? "true" : "false") + '}';
}

// Every folder, then every file with one or two parents among them.
QByteArray mergeListing()
{
    QByteArray json = "{\"items\":[";
    // The comma can follow each folder without a check, because files always come after the
    // folders.
    for (int f = 0; f < kMergeFolders; ++f)
        json += "{\"kind\":\"drive#file\",\"id\":\"F" + number(f) + "\",\"title\":\"Folder " + number(f)
                + "\",\"mimeType\":\"application/vnd.google-apps.folder\"},";
    for (int i = 0; i < kMergeFiles; ++i) {
        json += "{\"kind\":\"drive#file\",\"id\":\"x" + number(i) + "\",\"title\":\"x" + number(i)
                + ".epub\",\"mimeType\":\"application/epub+zip\",\"parents\":[{\"id\":\"F" + number(i % kMergeFolders) + "\"}";
        // Every third file gets a second parent: file 3 lies in F3 and in F21, as 3 x 7 = 21.
        // Where both formulas meet, as for file 750 (250 and 5,250 % 500 = 250), the same folder
        // is named twice, so the listing holds repeated parents as well.
        if (i % 3 == 0)
            json += ",{\"id\":\"F" + number((i * 7) % kMergeFolders) + "\"}";
        json += "]}";
        if (i + 1 < kMergeFiles)
            json += ',';
    }
    return json + "]}";
}

// Adds up lengths, sizes and a 1 for each folder. The sum forces every field to be read and is
// what main compares with Python's, so a change here needs the same change in drive_walk.
qint64 walkDrivePages()
{
    qint64 sum = 0;
    for (const QByteArray& bytes : gDrivePages) {
        // A new list for each page, so no record is counted again with the next one.
        QList<ZNTGoogleFolderitemRef> records;
        // Fills the list and returns the token of the next page. On the last page Python adds 0
        // for the missing token, so this has to come back empty there.
        const QString next = ZNTGoogleDriveSession::recordsOfPage(JsonItem::parse(bytes), records);
        sum += next.size();
        for (const ZNTGoogleFolderitemRef& record : records) {
            // QString counts UTF-16 units and Python counts code points. The generated texts are
            // plain ASCII, where both give the same number.
            sum += record->id().size() + record->name().size() + qint64(record->length()) + (record->directory() ? 1 : 0);
            for (const QString& parent : record->parentsID())
                sum += parent.size();
        }
    }
    return sum;
}

// The counterpart of dropbox_walk, with the same rule: both must add up the same things. No
// parents are counted here, since the entries carry only a path.
qint64 walkDropboxPages()
{
    qint64 sum = 0;
    for (const QByteArray& bytes : gDropboxPages) {
        // Kept in a variable because it is used twice, for the cursor and for the records. The
        // page is parsed once, as in Python.
        const JsonItem page = JsonItem::parse(bytes);
        sum += ZNTWebServicesCoreLib::ZNTWSObject::textOf(page.value(QStringLiteral("cursor"))).size();
        for (const ZNTWSFolderitemRef& record : ZNTDropBoxLib::ZNTDropboxSession::recordsOfPage(page))
            sum += record->id().size() + record->name().size() + qint64(record->length()) + (record->directory() ? 1 : 0);
    }
    return sum;
}

// The merge alone, in milliseconds of wall time, over fresh records.
double timedMerge(qint64* merged = nullptr)
{
    // The listing is parsed before the clock starts, so reading the JSON is not part of the time.
    QList<ZNTGoogleFolderitemRef> listing;
    ZNTGoogleDriveSession::recordsOfPage(JsonItem::parse(gMergeListing), listing);
    QElapsedTimer clock;
    clock.start();
    const QList<ZNTGoogleFolderitemRef> result = ZNTGoogleDriveSession::p_mergeFilesAndFolders(listing);
    const double ms = clock.nsecsElapsed() / 1e6;
    // Done after the clock has been read, so counting costs the merge nothing. It relies on the
    // merged list beginning with the folders, in the first kMergeFolders places.
    if (merged) {
        *merged = 0;
        for (qsizetype f = 0; f < kMergeFolders; ++f)
            *merged += result.at(f)->children()->size();
    }
    return ms;
}

// After kPythonBestOf.
const char* kPython = R"PY(
import sys, os, json
folder, drive_count, dropbox_count, loops = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
drive = [open(os.path.join(folder, "drive_%02d.json" % i), "rb").read() for i in range(drive_count)]
dropbox = [open(os.path.join(folder, "dropbox_%02d.json" % i), "rb").read() for i in range(dropbox_count)]
FOLDER = "application/vnd.google-apps.folder"
def drive_walk():
    s = 0
    for b in drive:
        page = json.loads(b)
        if "items" not in page:
            continue
        s += len(page.get("nextPageToken", ""))
        for o in page["items"]:
            if not isinstance(o, dict) or o.get("kind", "").lower() != "drive#file":
                continue
            name = o.get("originalFilename") or o.get("title", "")
            s += len(o.get("id", "")) + len(name) + int(o.get("fileSize", "0")) + (1 if o.get("mimeType", "").lower() == FOLDER else 0)
            for p in o.get("parents", []):
                if isinstance(p, dict) and p.get("id"):
                    s += len(p["id"])
    return s
def dropbox_walk():
    s = 0
    for b in dropbox:
        page = json.loads(b)
        s += len(page.get("cursor", ""))
        for e in page.get("entries", []):
            if not isinstance(e, dict):
                continue
            s += len(e.get("id", "")) + len(e.get("path_lower", "").rsplit("/", 1)[-1]) + e.get("size", 0) + (1 if e.get(".tag", "").lower() == "folder" else 0)
    return s
print(best(drive_walk, loops), best(dropbox_walk, loops), drive_walk(), dropbox_walk())
)PY";

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The bytes of all pages, needed for the MB/s in the table.
    qint64 driveBytes = 0;
    qint64 dropboxBytes = 0;
    for (int page = 0; page < kDrivePages; ++page) {
        gDrivePages.append(drivePage(page));
        driveBytes += gDrivePages.last().size();
    }
    for (int page = 0; page < kDropboxPages; ++page) {
        gDropboxPages.append(dropboxPage(page));
        dropboxBytes += gDropboxPages.last().size();
    }
    gMergeListing = mergeListing();
    QTemporaryDir dir;
    for (int page = 0; page < kDrivePages; ++page) {
        // The two padded digits must match the "%02d" with which the script opens its files: page
        // 3 is drive_03.json on both sides. An empty result means the file wasn't written, and
        // Python would have nothing to read.
        if (writeBenchFile(dir.path(), QStringLiteral("drive_%1.json").arg(page, 2, 10, QLatin1Char('0')), gDrivePages.at(page)).isEmpty())
            return 1;
    }
    for (int page = 0; page < kDropboxPages; ++page) {
        if (writeBenchFile(dir.path(), QStringLiteral("dropbox_%1.json").arg(page, 2, 10, QLatin1Char('0')), gDropboxPages.at(page)).isEmpty())
            return 1;
    }
    std::printf("Drive: %d pages of %d file resources, %.1f MB; Dropbox: %d pages of %d entries, %.1f MB\n", kDrivePages,
                kDrivePageItems, driveBytes / 1e6, kDropboxPages, kDropboxPageEntries, dropboxBytes / 1e6);

    const QByteArray python = QByteArray(kPythonBestOf) + kPython;
    // Both sides must walk to the same sums, or they do not do the same work.
    const auto check = pythonFigures(python.constData(), {dir.path(), QString::number(kDrivePages), QString::number(kDropboxPages),
                                               QStringLiteral("1")});
    // The script prints four figures: the best time of each walk, then the two sums. With fewer
    // there is nothing to compare.
    if (!check || check->size() < 4)
        return 1;
    // The sums sit at places 2 and 3, behind the two times. This comes before any timing, so a
    // difference in the work stops the bench before it prints a rate.
    if (qint64(check->at(2)) != walkDrivePages() || qint64(check->at(3)) != walkDropboxPages()) {
        std::fprintf(stderr, "the walks differ: Drive %lld against %lld, Dropbox %lld against %lld\n",
                     static_cast<long long>(walkDrivePages()), static_cast<long long>(check->at(2)),
                     static_cast<long long>(walkDropboxPages()), static_cast<long long>(check->at(3)));
        return 1;
    }

    // These two give the usual table of the benchmark library, each running for at least two
    // seconds. The goals don't use them; they are judged on the race below.
    registerWork("DrivePagesToRecords", walkDrivePages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    registerWork("DropboxPagesToRecords", walkDropboxPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // Each of the five rounds takes the best of three walks on either side. The loop count goes to
    // Python as its last argument, so both get equally many tries.
    constexpr int kRounds = 5;
    constexpr int kLoops = 3;
    const auto race = raceInTurns(
        kRounds,
        [&] {
            return pythonFigures(python.constData(), {dir.path(), QString::number(kDrivePages), QString::number(kDropboxPages),
                                           QString::number(kLoops)});
        },
        {[] { return bestProcessTime(walkDrivePages, kLoops); }, [] { return bestProcessTime(walkDropboxPages, kLoops); }});
    if (!race)
        return 1;
    // The places follow the order in which the script prints its times and in which our two walks
    // are listed: Drive first, then Dropbox. Changing one order means changing the other.
    const RaceFigures drive = race->at(0);
    const RaceFigures dropbox = race->at(1);

    QList<double> merges;
    qint64 placed = 0;
    // Seven runs, an odd number, give a true middle one. timedMerge sets the count back to 0 each
    // time, so placed holds the placements of the last run and not a total of seven.
    for (int run = 0; run < 7; ++run)
        merges.append(timedMerge(&placed));
    const double merge = median(merges);

    std::printf("\nCPU time of all the pages, medians of %d rounds taken in turns\n", kRounds);
    std::printf("%-34s %12s %12s %8s %12s\n", "", "Folvane ms", "Python ms", "ratio", "Folvane MB/s");
    // The times are in seconds, hence x 1e3 for milliseconds. The rate divides decimal megabytes
    // by our time: 12 MB in 0.05 s would be 240 MB/s.
    std::printf("%-34s %12.1f %12.1f %8.2f %12.1f\n", "Drive pages into records", drive.ours * 1e3, drive.peer * 1e3, drive.ratio,
                driveBytes / 1e6 / drive.ours);
    std::printf("%-34s %12.1f %12.1f %8.2f %12.1f\n", "Dropbox pages into records", dropbox.ours * 1e3, dropbox.peer * 1e3,
                dropbox.ratio, dropboxBytes / 1e6 / dropbox.ours);
    std::printf("Merge of %d files into %d folders: median %.1f ms of 7 (fastest %.1f, slowest %.1f); %lld placements\n",
                kMergeFiles, kMergeFolders, merge, *std::min_element(merges.begin(), merges.end()),
                *std::max_element(merges.begin(), merges.end()), static_cast<long long>(placed));
    // The ratio is taken round by round and its median judged, so it may differ a little from the
    // quotient of the two times printed in the same row.
    printGoal("Drive pages: at least 0.8x json.loads's rate", drive.ratio >= 0.8, QStringLiteral("%1x").arg(drive.ratio, 0, 'f', 2));
    printGoal("Dropbox pages: at least 0.8x json.loads's rate", dropbox.ratio >= 0.8,
              QStringLiteral("%1x").arg(dropbox.ratio, 0, 'f', 2));
    printGoal("Merge of 10,000 files into 500 folders: under 100 ms", merge < 100, QStringLiteral("%1 ms").arg(merge, 0, 'f', 1));
    // Reached whether or not the goals were met. Only failed preparations, a failed race or
    // differing walks return 1.
    return 0;
}
