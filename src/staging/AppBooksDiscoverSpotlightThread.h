#pragma once
// AppBooksDiscoverSpotlightThread: finds importable books through the file
// search (ZNTSpotlightLib::ZNTMDQuery, our own walk standing in for the
// system's metadata search) on its worker thread, and reports to its owner on
// the event-loop thread (AppBooksFinder::Report):
//   ItemFoundCount  the number of results, once, when there are any
//   ItemFound       an import item per result that is a book, made on the worker
//   ItemRejected    the path and the reason per result that is a book file
//                   giving no book (empty, unreadable, damaged)
// Each book (itemCheck) is made from its file without reading the file's
// metadata, then filled from the result's attributes (title, display name,
// rating, pages, kind, subject, description, text content, keywords,
// authors, languages, publishers, audiences, in the result's order). Attributes the search does
// not know stay absent; a value of an unexpected kind is passed over.
//
// Forbidden and excluded folders (the open library, system folders), and
// always the user's cache and trash (their XDG places), are matched by whole
// path components of canonical paths: a result is refused when its folder
// (links resolved, the file's own too) is one of them or lies below one
// ("/x/Library Books" is not below "/x/Library"). The search's own walk
// enters no hidden folder and no folder marked ".metadata_never_index"
// (every library is).
//
// The query text and the forbidden folders are written on the owner's thread
// while no run goes on; setQuery raises the query's ZNTException (-50) for a
// text it cannot read.

#include "core/FolderItem.h"
#include "core/ZNTTypedGUIThread.h"
#include "model/book/AppBook.h"
#include "staging/AppBooksFinderReport.h"
#include "staging/spotlight/ZNTMDQuery.h"

#include <QStringList>

class AppBooksDiscoverSpotlightThread : public ZNTCoreThreadLib::ZNTTypedGUIThread<AppBooksFinder::Report> {
public:
    explicit AppBooksDiscoverSpotlightThread(QObject* parent = nullptr);
    ~AppBooksDiscoverSpotlightThread() override;

    QString query() const { return mmMDQuery->query(); }
    void setQuery(const QString& text) { mmMDQuery->setQuery(text); }
    // Keeps the folders among items (files and missing items are passed over).
    void setForbiddenPaths(const QList<FolderItem>& items);
    QList<FolderItem> forbiddenPaths() const;
    // Folders whose results are refused, as the forbidden paths (both apply).
    // Kept as given; the run makes them canonical (on its worker).
    void setExcludedFolders(const QStringList& folders);
    QStringList excludedFolders() const { return mExcludedFolders; }
    ZNTSpotlightLib::ZNTMDQuery& currentSession() const { return *mmMDQuery; }

    // The book for the result at index (ItemFound, its import item made
    // here), a rejection (ItemRejected) for a book file that gives no book,
    // or none (also for an index out of range).
    AppBooksFinder::Checked itemCheck(qint64 index) const;
    bool p_isPathAllowed(const FolderItem& file) const;
    // Whether file is a book worth importing: a PDF with more than one page,
    // or with one page (page 1) that has text; any other file by its extension.
    static bool pp_checkEBook(const FolderItem& file);

protected:
    void onRun() override;

private:
    AppBooksFinder::Checked pp_itemCheck(const ZNTSpotlightLib::ZNTMDItem& result) const;

    std::unique_ptr<ZNTSpotlightLib::ZNTMDQuery> mmMDQuery;
    QStringList mForbiddenPaths;                     // canonical paths of folders
    QStringList mExcludedFolders;                    // canonical paths of folders
};
