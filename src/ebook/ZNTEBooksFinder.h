#pragma once
// ZNTEBooksFinder: looks for book files under one folder. The walk is the
// system's find, started through ToolRunner on a thread of the finder's
// own, with an argument list:
//   find <start> ( -path <forbidden> -o ... ) -prune
//        -o ( -iname *<ext> -o ... ) -type f -print0
// (glob characters in the paths and extensions escaped). Its output is
// split at NUL as it arrives, so names holding a line feed survive; each
// piece's accepted files are reported in one BooksFound.
//
// Events, always on the event loop of the thread that made the finder, in
// this order per run: Begin, any number of BooksFound (possibly empty),
// Finished. Override the protected hooks or set the handlers; an event
// nobody handles is skipped.
//
// States: idle -> run() -> running -> (the tool ends, or stop()) -> the
// Finished event -> idle. run() while running does nothing; the settings
// stay for the next run. A file is accepted when it exists, is no folder,
// lies in no forbidden folder (whole components of canonical paths:
// "/x/Lib" does not hide "/x/Library") and its extension is searched
// (letter case ignored).
//
// Thread: the owning thread's event loop; run() never waits for the tool.
// A missing find or a tool that cannot start still gives Begin and
// Finished; the reason is in error() (an ExtractionStatus code).

#include "core/FolderItem.h"
#include "core/ZNTObject.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class QThread;
class ToolRunner;

namespace ZNTEBookLib {

class ZNTEBooksFinder : public ZNTCoreLib::ZNTObject {
public:
    ZNTEBooksFinder();
    ~ZNTEBooksFinder() override;
    ZNTEBooksFinder(const ZNTEBooksFinder&) = delete;
    ZNTEBooksFinder& operator=(const ZNTEBooksFinder&) = delete;

    bool isValid() const override { return !mKeysToSearch.isEmpty(); } // some extension is set
    bool isRunning() const { return mRunning; }

    void run();
    void stop();   // ends a running search; Finished still arrives

    // The arguments find gets, and the same joined by blanks (for people).
    QStringList arguments() const;
    QString query() const;

    QStringList fileExtensions() const { return mKeysToSearch; }
    // "EPUB" is stored as ".epub"; ".Pdf" (with its dot) stays as written.
    void setFileExtensions(const QStringList& extensions);
    QList<FolderItem> forbiddenFolders() const;
    void setForbiddenFolders(const QList<FolderItem>& folders); // existing folders only
    FolderItem startFolder() const;                             // the home folder when none is set
    // None: back to the home folder; a file: its folder; a missing item: ignored.
    void setStartFolder(const FolderItem& folder);

    static QString createSpotlightQueryForComics();
    static QString createSpotlightQueryForEBooks();
    static QString createSpotlightQueryForPDF();

    std::function<void()> onBegin;
    std::function<void(const QList<FolderItem>&)> onBooksFound;
    std::function<void()> onFinished;

    // For tests: runs the output handling on a piece as if find had sent it.
    void testOnlyReceive(const QByteArray& piece) { pp_dataAvailable(piece); }
    void testOnlyComplete() { pp_completed(); }

protected:
    virtual void Begin();
    virtual void BooksFound(const QList<FolderItem>& files);
    virtual void Finished();

private:
    void pp_dataAvailable(const QByteArray& piece);
    void pp_completed();
    bool pp_isPathAllowed(const FolderItem& item) const;

    FolderItem mStartFolder;            // none: the home folder
    QStringList mForbiddenPaths;        // canonical paths
    QStringList mKeysToSearch;          // normalised extensions, each with its dot
    QByteArray mAccData;                // the unfinished last name of the previous piece
    bool mRunning = false;
    std::unique_ptr<QObject> mContext;  // receives the worker's events on the owning thread
    std::shared_ptr<ToolRunner> mRunner;
    QThread* mThread = nullptr;         // the run's worker, owned here
};

} // namespace ZNTEBookLib
