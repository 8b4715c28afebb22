#pragma once
// HTMLBookLoader: the HTML pane's worker. It unpacks one book into a folder
// of its own and reads what the pane shows: the pages in reading order, the
// package folder, and the contents (an NCX document, or one row per page).
//
// The folder: a new QTemporaryDir (0700) in the temporary-files folder,
// named after the book (folderName(): the title and the format's suffix,
// or the format's name for a book without title, made safe) and a unique
// tail, so that two panes of one title never share one. The record's
// package reader unpacks into it; MOBI and Kindle books are unpacked once,
// by their own reader (which makes a folder of that name too), and the
// reader is kept with the folder. A failed run leaves nothing on disk.
//
// Per format, with the record's package reader (its extractor) only; the
// record itself is not written:
//   EPUB   ZNTEPUBConsumer: spine pages, package root, NCX
//   ODT    ZNTODTConsumer: the page "content.xml", shown as the XHTML that
//          pandoc makes of the book (--sandbox, an argument list, 30 s),
//          written beside it; no contents
//   MOBI   AppMOBIConsumer: spine pages, NCX
//   Kindle AppKindleConsumer: spine pages, package root, NCX
//   HTMLZ  ZNTHTMLZConsumer: the htm/html entries, one row each, titled by
//          the page's <title> (pageTitle)
//   CHM    ZNTCHMConsumer: the htm/html entries; the sitemap as NCX with the
//          home page as the title row's source, else one row per page
//          titled by chmPageTitle
//   HTML   ZNTHTMLBookConsumer: nothing unpacked, the book shown where it
//          lies (a folder book's folder, a file's own folder; nothing of it
//          is removed): the file alone, or a folder's pages, its top-level
//          index page first, then by depth and name; one row each, titled
//          by pageTitle
//
// BookFolder: holds the folder while someone holds it; when the last holder
// lets go it is removed (QDir::removeRecursively, never a shell) on the
// global thread pool, never on the interface thread.
//
// Threads: load() and the reports on the owning thread, the run on the
// worker. A stopped run reports nothing; its folder goes with it.

#include "core/FolderItem.h"
#include "core/ZNTTypedGUIThread.h"
#include "ebook/metadata/ZNTNCXPackage.h"
#include "ebook/record/ZNTEBook.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

class AppUnpackedBookConsumer;

namespace HTMLBook {

// The seven formats the pane shows, by record class (tested in this order).
enum class Format { EPUB, ODT, MOBI, Kindle, HTMLZ, CHM, HTML };
std::optional<Format> formatOf(const ZNTEBookLib::ZNTEBookRef& record);

// The folder name for a book of that title: zntFileNameCheck(title +
// suffix, "-"), or the format's name ("EPUBBook", ...) for an empty title.
QString folderName(Format format, const QString& title);

// The title of a page: the text of its first <title>...</title> on one line
// (letter case ignored, as found), else the file name of path.
QString pageTitle(const QByteArray& page, const QString& path);
// A help book's page title: pageTitle's, "&quot;" made '"', percent escapes
// decoded, read as UTF-8 when valid else as Windows-1252; bookTitle when it
// begins with "00".
QString chmPageTitle(const QByteArray& page, const QString& path, const QString& bookTitle);
// A help book's contents label: percent-decoded bytes read as above, and
// "&quot;" made '"'.
QString chmLabel(const QString& label);

// The path a page or contents source names, for comparing paths: cut at its
// first "#", cleaned ("." and ".." resolved), without a leading "/".
QString pathKey(const QString& path);
// The same for the path of a file, not cut: a file's name may hold "#".
QString filePathKey(const QString& path);

class BookFolder {
public:
    // Holds dir (removed with its content) or reader (whose folder goes with it).
    BookFolder(const FolderItem& folder, const QString& ownedPath, std::shared_ptr<AppUnpackedBookConsumer> reader);
    ~BookFolder();
    BookFolder(const BookFolder&) = delete;
    BookFolder& operator=(const BookFolder&) = delete;

    FolderItem folder() const { return mFolder; }   // where the pages are
    // The folder made for the book (the reader's is inside it for MOBI and
    // Kindle); empty for a book shown where it lies (HTML), of which
    // nothing is removed.
    QString ownedPath() const { return mOwnedPath; }

private:
    FolderItem mFolder;
    QString mOwnedPath;
    std::shared_ptr<AppUnpackedBookConsumer> mReader;
};

struct PageRow {
    QString title;
    QString src;
};

struct Loaded {
    std::shared_ptr<BookFolder> folder;               // none: the book could not be opened
    QString error;                                    // why, when it could not
    QStringList pages;                                // reading order, relative to the folder
    QString packageRoot;                              // "OEBPS/" or empty
    QHash<QString, QString> shownAs;                  // pathKey of a page -> the file shown for it
    QHash<QString, QString> files;                    // filePathKey (folded) -> filePathKey of every regular file
    std::shared_ptr<ZNTNCXLib::ZNTNCXPackage> navigation; // contents from an NCX document
    QString titleRowSource;                           // its title row's source (CHM: the home page)
    std::optional<QList<PageRow>> rows;           // contents of one row per page (HTMLZ, CHM)
};

} // namespace HTMLBook

using HTMLBookLoadReport = std::variant<HTMLBook::Loaded>;

class HTMLBookLoader : public ZNTCoreThreadLib::ZNTTypedGUIThread<HTMLBookLoadReport> {
public:
    using Report = HTMLBookLoadReport;
    static constexpr int kConversionTimeoutMs = 30'000;

    explicit HTMLBookLoader(QObject* parent = nullptr) : ZNTTypedGUIThread(parent) {}

    // Starts loading record (one of the seven formats, with a package reader).
    void load(const ZNTEBookLib::ZNTEBookRef& record);

    // The run's work on the calling thread (benchmarks time it alone).
    static HTMLBook::Loaded loadBook(const ZNTEBookLib::ZNTEBookRef& record,
                                     const std::function<bool()>& stopped = {});

protected:
    void onRun() override;

private:
    ZNTEBookLib::ZNTEBookRef mRecord;
};
