/*
 * Tells a book's format from its record's class name and, on a worker, turns the book into a
 * folder of files plus the page list and contents the pane shows. load() stores the record and
 * starts the worker; onRun calls loadBook there and passes the result on with updateUI. loadBook
 * gets a folder, wraps it in a BookFolder that removes what it owns when the last holder lets go,
 * and then reads pages and contents in the way of each format. The path keys bring pages, links
 * and files into one form, so that they can be compared.
 */
#include "ui/reader/HTMLBookLoader.h"

#include "core/FileUtilities.h"
#include "core/ThreadHandOver.h"
#include "core/ToolRunner.h"
#include "ebook/formats/AppEBookKindle.h"
#include "ebook/formats/AppEBookMOBI.h"
#include "ebook/formats/ZNTEBookCHM.h"
#include "ebook/formats/ZNTEBookEPUB.h"
#include "ebook/formats/ZNTEBookHTML.h"
#include "ebook/formats/ZNTEBookHTMLZ.h"
#include "ebook/formats/ZNTEBookODT.h"
#include "ebook/readers/AppKindleConsumer.h"
#include "ebook/readers/AppMOBIConsumer.h"
#include "ebook/readers/PackageReading.h"
#include "ebook/readers/ZNTCHMConsumer.h"
#include "ebook/readers/ZNTEPUBConsumer.h"
#include "ebook/readers/ZNTHTMLBookConsumer.h"
#include "ebook/readers/ZNTHTMLZConsumer.h"
#include "ebook/readers/ZNTODTConsumer.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>

namespace HTMLBook {

namespace {

using ZNTArchiveLib::ZNTBundledArchiveConsumer;

struct FormatRow {
    Format format;
    QLatin1String recordClass;
    QLatin1String suffix;       // after the title in the folder's name
    QLatin1String untitled;     // the folder's name for a book without title
};

// Tested in this order.
const FormatRow kFormats[] = {
    {Format::EPUB, ZNTEBookLib::ZNTEBookEPUB::kRecordClass, QLatin1String("_epub"), QLatin1String("EPUBBook")},
    {Format::ODT, ZNTEBookLib::ZNTEBookODT::kRecordClass, QLatin1String("_odt"), QLatin1String("ODTBook")},
    {Format::MOBI, ZNTEBookLib::AppEBookMOBI::kRecordClass, QLatin1String("_mobi"), QLatin1String("MOBIBook")},
    {Format::Kindle, ZNTEBookLib::AppEBookKindle::kRecordClass, QLatin1String("_kindle"), QLatin1String("KindleBook")},
    {Format::HTMLZ, ZNTEBookLib::ZNTEBookHTMLZ::kRecordClass, QLatin1String("_htmlz"), QLatin1String("HTMLZBook")},
    {Format::CHM, ZNTEBookLib::ZNTEBookCHM::kRecordClass, QLatin1String("_chm"), QLatin1String("CHMBook")},
    {Format::HTML, ZNTEBookLib::ZNTEBookHTML::kRecordClass, QLatin1String("_html"), QLatin1String("HTMLBook")},
};

const FormatRow& rowOf(Format format)
{
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return row;
    // Reached for a Format without a row in kFormats, which would get the names of the first row.
    // A new format needs its row there for formatOf to find it, too.
    return kFormats[0];
}

// A file name has room for 255 bytes; a long title is cut well before.
constexpr qsizetype kMostNameCharacters = 100;

// The shown ODT page beside the package's content: pandoc's HTML5 is not
// always well-formed XML, so it is served as HTML.
constexpr QLatin1String kShownSuffix{".html"};

// A page is read whole for its title; a page larger than this is not one.
constexpr qint64 kMostPageBytes = 32LL * 1024 * 1024;

QString text(const char* message)
{
    return QString::fromUtf8(message);
}

QString replacedQuotes(QString text)
{
    return text.replace(QLatin1String("&quot;"), QLatin1String("\""), Qt::CaseInsensitive);
}

// The filePathKey of every regular file under folder by its folded form
// (links are not followed).
QHash<QString, QString> filesUnder(const FolderItem& folder)
{
    QHash<QString, QString> files;
    const QDir root(folder.path());
    // Hidden files are walked too: the pane opens just what this map holds, so a page or picture
    // whose name starts with a dot would otherwise not be found.
    QDirIterator walk(folder.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString key = filePathKey(root.relativeFilePath(walk.next()));
        // Paths that differ in letter case alone share one key, and the one walked last stays. The
        // value keeps the file's own spelling, which a case-sensitive file system needs to open
        // it.
        files.insert(key.toCaseFolded(), key);
    }
    return files;
}

struct Made {
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<AppUnpackedBookConsumer> reader;
    FolderItem folder;
};

// The reader of an unpacked format, bound to the record's extractor, its
// folder named for the book.
template <class Reader>
std::shared_ptr<Reader> unpackedReader(const ZNTBundledArchiveConsumer& consumer, const QString& name)
{
    auto reader = std::make_shared<Reader>();
    // Template and extractor are both set before loadBook asks the reader for its unpacked folder.
    reader->setUnpackFolderTemplate(QDir(QDir::tempPath()).filePath(name + QLatin1String("-XXXXXX")));
    reader->setActiveExtractor(consumer.activeExtractor());
    return reader;
}

// Converts the ODT book at source to XHTML beside the page; the shown file's
// path, or none with the reason in error.
std::optional<QString> convertedOdt(const FolderItem& source, const FolderItem& folder, const QString& page,
                                    const std::function<bool()>& stopped, QString& error)
{
    ToolRequest request;
    request.tool = QStringLiteral("pandoc");
    // No output file is named, so pandoc writes the page to standard output, which is saved below.
    // "-s" asks for a whole document with a head instead of a bare fragment, and "--sandbox" keeps
    // pandoc from reading files other than those named on its command line.
    request.arguments = {QStringLiteral("--sandbox"), QStringLiteral("-f"), QStringLiteral("odt"), QStringLiteral("-t"),
                         QStringLiteral("html5"), QStringLiteral("-s"), source.path()};
    request.timeoutMs = HTMLBookLoader::kConversionTimeoutMs;
    request.stopCheck = stopped;
    ToolRunner runner;
    const ToolResult result = runner.run(request);
    // Output that was cut counts as a failure even if the tool itself succeeded, so that half a
    // document is not shown as the book.
    if (!result.succeeded() || result.outputCut) {
        // The reason is taken in this order: the tool is missing, the runner's own text, what the
        // tool wrote to standard error. If that leaves nothing, the fixed sentence below is used.
        error = result.status == ToolStatus::NotFound ? text("The converter pandoc is not installed.")
                : result.errorText.isEmpty()          ? QString::fromUtf8(result.standardError).trimmed()
                                                      : result.errorText;
        if (error.isEmpty())
            error = text("The converter could not read the document.");
        return std::nullopt;
    }
    const QString shown = page + kShownSuffix;
    if (!ZNTCoreLib::zntSaveFile(FolderItem(QDir(folder.path()).filePath(shown)), result.standardOutput, &error))
        return std::nullopt;
    // Relative to the folder, because the pane looks this path up among the keys made by
    // filesUnder.
    return shown;
}

// The folder an HTML book is: the folder itself, or the one that holds the
// file (its pictures and other pages beside it).
FolderItem htmlBookFolder(const FolderItem& source)
{
    return source.isFolder() ? source : source.parent();
}

// An HTML book's pages in reading order: a single file alone; a folder's
// pages its top-level index page first, then by depth and name.
QStringList htmlBookPages(const FolderItem& source, const QStringList& listed)
{
    if (!source.isFolder())
        return {source.name()};
    QStringList pages = listed;
    // Smaller ranks come first: "index.html" gets (0, 0), "about.html" (1, 0) and "a/index.html"
    // (1, 1), as an index page counts at the top level alone. The name is read up to its first
    // dot, so "index.old.html" is an index page too.
    const auto rank = [](const QString& page) {
        const qsizetype depth = page.count(u'/');
        const bool index = depth == 0 && page.section(u'.', 0, 0).compare(QLatin1String("index"), Qt::CaseInsensitive) == 0;
        return std::pair<int, qsizetype>(index ? 0 : 1, depth);
    };
    // The index flag decides first, then the depth; names are compared only between pages of equal
    // rank.
    std::sort(pages.begin(), pages.end(), [&rank](const QString& a, const QString& b) {
        const auto ra = rank(a);
        const auto rb = rank(b);
        if (ra != rb)
            return ra < rb;
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return pages;
}

QList<PageRow> titledRows(const QStringList& pages, const FolderItem& folder,
                              const std::function<QString(const QByteArray&, const QString&)>& title)
{
    QList<PageRow> rows;
    rows.reserve(pages.size());
    for (const QString& page : pages) {
        const FolderItem file = ZNTCoreLib::zntFolderitemFromRelativeFilePath(page, folder);
        // A page that is missing or cannot be read still gets its row: title() is then called with
        // no bytes and falls back on the path, so the rows stay in step with the pages.
        const std::optional<QByteArray> bytes =
            file.isNull() ? std::nullopt : PackageReading::readFileBytes(file.path(), kMostPageBytes);
        rows.append({title(bytes.value_or(QByteArray()), page), page});
    }
    return rows;
}

} // namespace

// Gives nothing for a null record or a class not in kFormats; the pane's canRenderBook and
// canDisplayTOC rest on this.
std::optional<Format> formatOf(const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record)
        return std::nullopt;
    // Exact: a class name, not a text of the user.
    const QString name = record->classname();
    for (const FormatRow& row : kFormats)
        if (name == row.recordClass)
            return row.format;
    return std::nullopt;
}

QString folderName(Format format, const QString& title)
{
    const FormatRow& row = rowOf(format);
    // The suffix is added after the cut, so a long title keeps it: 150 characters become the first
    // 100 and "_epub". A short title "Emma" gives "Emma_epub", an empty one "EPUBBook".
    const QString name = title.isEmpty() ? QString(row.untitled) : title.left(kMostNameCharacters) + row.suffix;
    return ZNTCoreLib::zntFileNameCheck(name, QStringLiteral("-"));
}

namespace {

// The bytes of a page's first <title>...</title> on one line (letter case
// ignored, as found); none without one. Bytes as characters: found whatever
// the page's encoding.
std::optional<QByteArray> titleBytes(const QByteArray& page)
{
    // The lazy group ends at the first closing tag; a greedy one would run on to the last closing
    // tag of the line.
    static const QRegularExpression title(QStringLiteral("<title>(.*?)</title>"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = title.match(QString::fromLatin1(page));
    if (!match.hasMatch())
        return std::nullopt;
    // Latin-1 maps each byte to one character and back, so these are the page's own bytes and the
    // caller chooses how to decode them.
    return match.captured(1).toLatin1();
}

} // namespace

QString pageTitle(const QByteArray& page, const QString& path)
{
    const std::optional<QByteArray> title = titleBytes(page);
    // An empty title element counts as found and gives an empty text. Without one, the last part
    // of the path is the title: "text/ch1.html" gives "ch1.html".
    return title ? QString::fromUtf8(*title) : path.section(QLatin1Char('/'), -1);
}

QString chmPageTitle(const QByteArray& page, const QString& path, const QString& bookTitle)
{
    const std::optional<QByteArray> title = titleBytes(page);
    QString result = path.section(QLatin1Char('/'), -1);
    if (title) {
        // The text stays in bytes until decodedText, because the percent escapes may stand for
        // single bytes of a longer character. Decoding the text before them would split such a
        // character.
        const QByteArray bytes = replacedQuotes(QString::fromLatin1(*title)).toLatin1();
        result = ZNTCHMConsumer::decodedText(QByteArray::fromPercentEncoding(bytes));
    }
    // Applies to the file name used as a fallback as well: a page "0001.html" without a title is
    // listed under the book's title.
    return result.startsWith(QLatin1String("00")) ? bookTitle : result;
}

QString chmLabel(const QString& label)
{
    // Here the quote entity is replaced last, after the escapes, so one that was itself written in
    // percent escapes becomes a quote too; in chmPageTitle it would not.
    return replacedQuotes(ZNTCHMConsumer::decodedText(QByteArray::fromPercentEncoding(label.toLatin1())));
}

QString pathKey(const QString& path)
{
    // Cuts at the first "#" of the whole path, so "text/ch1.html#p2" gives "text/ch1.html". A file
    // with "#" in its name needs filePathKey instead.
    return filePathKey(path.section(QLatin1Char('#'), 0, 0));
}

QString filePathKey(const QString& path)
{
    // "/a/./b/../c.html" becomes "a/c.html". Letter case is kept, so callers fold it themselves. A
    // path that climbs out, such as "../x.html", keeps its dots and matches no key made by
    // filesUnder.
    QString key = QDir::cleanPath(path);
    while (key.startsWith(QLatin1Char('/')))
        key.remove(0, 1);
    return key == QLatin1String(".") ? QString() : key;
}

// ownedPath is what gets removed and may differ from folder: it can be the folder's parent, or
// empty when nothing is to be removed.
BookFolder::BookFolder(const FolderItem& folder, const QString& ownedPath, std::shared_ptr<AppUnpackedBookConsumer> reader)
    : mFolder(folder), mOwnedPath(ownedPath), mReader(std::move(reader))
{
}

BookFolder::~BookFolder()
{
    // Path and reader move into the task, so the reader's end and the removal of many files need
    // not hold up the thread that let go last, which may be the event loop.
    auto remove = [path = mOwnedPath, reader = std::move(mReader)]() mutable {
        // The reader goes first, while the files it worked with still exist.
        reader.reset();
        // Empty for an HTML book, whose folder is the reader's own. The test is vital: QDir takes
        // an empty path as the current directory, which would then be removed with all it holds.
        if (!path.isEmpty())
            QDir(path).removeRecursively();
    };
    // The last holder may be a thread that ends with the program, after the
    // shared pool is gone: the folder is removed here then.
    if (QThreadPool* pool = QThreadPool::globalInstance())
        pool->start(ThreadHandOver::task(std::move(remove)));
    else
        remove();
}

} // namespace HTMLBook

void HTMLBookLoader::load(const ZNTEBookLib::ZNTEBookRef& record)
{
    // Stored before start(), because onRun reads it on the worker.
    mRecord = record;
    start();
}

void HTMLBookLoader::onRun()
{
    // A failure comes back as a result too, with its error text and no folder, and is reported in
    // the same way as a success.
    HTMLBook::Loaded loaded = loadBook(mRecord, [this] { return stopRequested(); });
    checkStop();                                     // what it made goes with it
    updateUI(std::move(loaded));
}

// Works in two halves: it gets a folder and wraps it in a BookFolder, then reads pages and
// contents from it by format. stopped may be an empty function, so it is tested before each call
// here. A stopped load returns no folder and an empty reason.
HTMLBook::Loaded HTMLBookLoader::loadBook(const ZNTEBookLib::ZNTEBookRef& record, const std::function<bool()>& stopped)
{
    using namespace HTMLBook;
    Loaded loaded;
    const std::optional<Format> format = formatOf(record);
    const auto consumer = record ? record->archiveConsumer() : nullptr;
    if (!format || !consumer || !consumer->isValid()) {
        loaded.error = text("The book has no package to read.");
        return loaded;
    }
    const QString name = folderName(*format, record->title());
    // Resetting the folder drops its only holder, so what was unpacked is removed. Other fields
    // may already be filled, but the pane ignores them when there is no folder.
    const auto failed = [&loaded](const QString& why) {
        loaded.folder.reset();
        loaded.error = why;
        return loaded;
    };

    // The folder: ours, or the one the unpacked format's reader made.
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<AppUnpackedBookConsumer> unpacked;
    FolderItem folder;
    // Stays empty for an HTML book, which tells BookFolder to remove nothing.
    QString owned;
    if (*format == Format::HTML) {
        // Shown where it lies: nothing to unpack, nothing of it removed.
        folder = htmlBookFolder(consumer->source());
        if (folder.isNull() || !folder.isFolder())
            return failed(text("The book could not be unpacked."));
    } else if (*format == Format::MOBI || *format == Format::Kindle) {
        if (*format == Format::MOBI)
            unpacked = unpackedReader<AppMOBIConsumer>(*consumer, name);
        else
            unpacked = unpackedReader<AppKindleConsumer>(*consumer, name);
        folder = unpacked->unpackedFolder();
        if (folder.isNull())
            return failed(text("The book could not be unpacked."));
        // What is removed later is the directory above the reader's folder: for
        // "/tmp/Emma_mobi-Ab12Cd/out" it is "/tmp/Emma_mobi-Ab12Cd".
        owned = QFileInfo(folder.path()).absolutePath();
    } else {
        // QTemporaryDir replaces the X letters with random ones, so two panes showing the same
        // book get separate folders. Until auto-remove is turned off below, an early return
        // deletes the folder through dir.
        dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(name + QLatin1String("-XXXXXX")));
        if (!dir->isValid())
            return failed(dir->errorString());
        if (consumer->extract(FolderItem(dir->path()), QString()).isNull())
            return failed(text("The book could not be unpacked."));
        folder = FolderItem(dir->path());
        owned = dir->path();
    }
    if (stopped && stopped())
        return failed(QString());
    // From here the folder is held: it goes when the last holder lets go.
    if (dir)
        dir->setAutoRemove(false);
    // With auto-remove off, dir's end at the close of this method leaves the files in place for
    // the pane. The BookFolder also keeps the unpacking reader alive, which the MOBI and Kindle
    // cases below still use.
    loaded.folder = std::make_shared<BookFolder>(folder, owned, unpacked);

    const auto extractor = consumer->activeExtractor();
    switch (*format) {
    case Format::EPUB: {
        auto reader = ZNTBundledArchiveConsumer::create<ZNTEPUBConsumer>(extractor);
        // The package document must be read before its root, pages and navigation are asked for.
        if (!reader->loadPackageFile(QString()))
            return failed(text("The book's package document could not be read."));
        loaded.packageRoot = reader->packageFileRootPath();
        loaded.pages = reader->pagesPaths();
        loaded.navigation = reader->navigationPackage();
        break;
    }
    case Format::ODT: {
        auto reader = ZNTBundledArchiveConsumer::create<ZNTODTConsumer>(extractor);
        loaded.pages = reader->pagesPaths();
        // The document at source is converted anew for each page listed, and the result is stored
        // beside that page.
        for (const QString& page : std::as_const(loaded.pages)) {
            QString why;
            const std::optional<QString> shown = convertedOdt(consumer->source(), folder, pathKey(page), stopped, why);
            if (!shown)
                return failed(why);
            // The page list keeps the package's own name; the pane swaps it for the shown file
            // through this map, with a folded key as in pp_bookFile.
            loaded.shownAs.insert(pathKey(page).toCaseFolded(), *shown);
        }
        break;
    }
    case Format::MOBI: {
        // The cast holds because the same format chose this reader class above; the two places
        // must be changed together. packageRoot stays empty here, so contents sources stand alone.
        auto* reader = static_cast<AppMOBIConsumer*>(unpacked.get());
        loaded.pages = reader->pagesPaths();
        loaded.navigation = reader->navigationPackage();
        break;
    }
    case Format::Kindle: {
        // As for MOBI, the reader was made above as an AppKindleConsumer; this one also reports a
        // package root.
        auto* reader = static_cast<AppKindleConsumer*>(unpacked.get());
        loaded.packageRoot = reader->packageFileRootPath();
        loaded.pages = reader->pagesPaths();
        loaded.navigation = reader->navigationPackage();
        break;
    }
    case Format::HTMLZ: {
        auto reader = ZNTBundledArchiveConsumer::create<ZNTHTMLZConsumer>(extractor);
        loaded.pages = reader->pagesPaths();
        loaded.rows = titledRows(loaded.pages, folder, pageTitle);
        break;
    }
    case Format::HTML: {
        auto reader = ZNTBundledArchiveConsumer::create<ZNTHTMLBookConsumer>(extractor);
        // The pages are put in reading order before the rows are made from them, so row n belongs
        // to page n.
        loaded.pages = htmlBookPages(consumer->source(), reader->pagesPaths());
        loaded.rows = titledRows(loaded.pages, folder, pageTitle);
        break;
    }
    case Format::CHM: {
        auto reader = ZNTBundledArchiveConsumer::create<ZNTCHMConsumer>(extractor);
        loaded.pages = reader->pagesPaths();
        const QString title = record->title();
        // With a table of contents the title row opens the home page. Without one each page gets a
        // row from its own title, and the book's title is handed along for chmPageTitle to fall
        // back on.
        if (auto toc = reader->tableOfContents(title)) {
            loaded.navigation = std::move(toc);
            loaded.titleRowSource = reader->homePagePath();
        } else {
            loaded.rows = titledRows(loaded.pages, folder, [&title](const QByteArray& page, const QString& path) {
                return chmPageTitle(page, path, title);
            });
        }
        break;
    }
    }
    // Must come after the switch: the pages converted from ODT are written there, and the pane
    // could not open them if they were missing from this map.
    loaded.files = filesUnder(folder);
    // Catches a stop that came during the conversion, the reading of titles or the walk over the
    // files.
    if (stopped && stopped())
        return failed(QString());
    return loaded;
}
