#pragma once
// HTMLBasedBookViewer: the reader pane of books made of HTML pages: EPUB,
// ODT, MOBI, Kindle (AZW3, AZW), HTMLZ, CHM and HTML files and folders. One page shows at a time in
// "PageViewer" (a BookPageView: the web engine, confined as BookWebEngine.h
// says), and the book's contents in "ThumbsList" (HTMLContentsList), hidden
// until asked for. Designed 300 x 300; the viewer fills the pane, locked to
// all four edges; the list lies off the pane at -369, 0 (281 x 494), locked
// to the left, top and bottom.
//
// Loading: setBook() hands the record to a worker (HTMLBookLoader), which
// unpacks it into a folder of this pane and reads its pages and contents;
// when they arrive the folder is served under the pane's token, the page
// count is stored in the pane's record (the reader's own copy), the list is
// filled and page 1 shows. Until then renderPage answers false. A book that
// cannot be opened shows the blank page and one message, "The book could not
// be opened.", with the reason; the window stays. A record without package
// reader (or none) shows the blank page. Another book, or the pane's end,
// drops the folder (removed on a worker) and resets the page to 0.
//
// Pages, counted from 1: renderPage(n) shows entry n - 1 of the page list
// when the book is loaded, n lies in 1..min(page count, entries) and is not
// the page shown (true then, even when its file is missing and nothing is
// loaded); otherwise false and nothing changes.
//
// The current page follows what the reader opens by whole paths: a contents
// entry or a followed link of the book makes current the first page, in
// reading order, whose path equals the target's (fragment dropped, escapes
// decoded, "." and ".." resolved, letter case ignored).
//
// Links: the book's own addresses open here (a new-window link too); an
// http, https or mailto link goes to the system (UrlOpener) and the page
// stays; anything else does nothing. A page's own move to another page of
// the book (a refresh, a redirect) is followed once after each of the
// reader's moves, and never one to the page itself: no page keeps
// reloading, nor two pages sending the reader to each other.
//
// Contents (ThumbsList): an NCX document gives a title row (the book's
// title; its source the home page for a CHM book) and the top-level points;
// a folder row's children are added when it is expanded and removed when it
// is collapsed. Sources are the package folder and the point's "src"; a CHM
// label is decoded (percent escapes, UTF-8 or Windows-1252, "&quot;"). HTMLZ
// books, HTML books and CHM books without a sitemap get one row per page. Choosing a
// row opens its source (an untagged one: page 1).
//
// Event-loop thread only.

#include "ui/reader/HTMLBookLoader.h"
#include "ui/reader/BookPageView.h"
#include "ui/reader/ReaderPane.h"

#include <QPointer>
#include <functional>
#include <memory>

class HTMLContentsList;
class QTreeWidgetItem;

class HTMLBasedBookViewer : public ReaderPane {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultRenderMode = 2;
    static constexpr QSize kDesignedSize{300, 300};
    static constexpr QRect kListDesigned{-369, 0, 281, 494};

    // The page view: made for the pane and its token (none: the web engine's).
    using PageViewMaker = std::function<BookPageView*(QWidget* parent, const QString& token)>;

    explicit HTMLBasedBookViewer(QWidget* parent = nullptr, const PageViewMaker& makeView = {});
    ~HTMLBasedBookViewer() override;

    // ---- The renderer contract
    bool canRenderBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) const override;
    std::shared_ptr<ZNTEBookLib::ZNTEBook> book() const override { return mBook; }
    // A record of another class changes nothing.
    void setBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) override;
    bool renderPage(qint64 page) override;
    QColor backgroundColor() const override { return mBackColor; }
    void setBackgroundColor(const QColor& color) override;  // reloads nothing
    qint64 renderMode() const override { return mRenderMode; }
    void setRenderMode(qint64 mode) override;               // 0, 1 or 2; stored, the pages unchanged
    QList<qint64> renderModes() const override { return {0, 1, 2}; }
    bool canDisplayTOC() const override;                    // by class: all but ODT
    void showTOC(bool show) override;
    quint32 renderedPageNumber() const override { return quint32(mCurIndex); }

    // ---- What the pane holds
    BookPageView* PageViewer() const { return mPageViewer; }
    HTMLContentsList* ThumbsList() const { return mThumbsList; }
    QString token() const { return mToken; }
    FolderItem bookFolder() const { return mTempArchiveFolder; } // none while no book is unpacked
    const QStringList& listOfPages() const { return mListOfPages; }
    QString packageFileRoot() const { return mmPackageFileRoot; }
    bool isLoading() const;

    // The blank page for a background colour.
    static QString blankPage(const QColor& color);

    // Raised on the event loop when a load ended, shown or not (tests, benchmarks).
    std::function<void()> loadedHandler;

    // The contents operations, as the list's events call them.
    void pp_initTOC(const std::shared_ptr<ZNTNCXLib::ZNTNCXPackage>& document, const QString& titleSource);
    void ThumbsList_Change();
    void ThumbsList_ExpandRow(QTreeWidgetItem* row);
    void ThumbsList_CollapseRow(QTreeWidgetItem* row);

protected:
    bool PageViewer_Navigate(const QUrl& url, BookPageView::Navigation how, bool mainFrame);

private:
    void p_TempArchiveRemove();
    void pp_loaded(HTMLBook::Loaded loaded);
    void pp_releaseLoader();
    void pp_showBlankPage();
    void pp_loadPage(const QString& path);
    // The filePathKey of the book's file at path (the file shown for it,
    // for a page shown as another file); empty when the book has none.
    QString pp_bookFile(const QString& path) const;
    // The row of one point, under parentRow (none: at the top); batch, when
    // given, takes top-level rows to be added at once.
    QTreeWidgetItem* pp_insertNavPoint(const ZNTNCXLib::ZNTNCXNavPointRef& point,
                                       const ZNTNCXLib::ZNTNCXNavPointRef& parent, QTreeWidgetItem* parentRow,
                                       QList<QTreeWidgetItem*>* batch);
    void pp_pageRows(const QList<HTMLBook::PageRow>& rows);
    // The number (from 1) of the first page whose path is path's; 0 for none.
    qint64 pp_pageNumberOf(const QString& path) const;
    // The main frame goes to path (a pane path; empty for a page of no
    // file), moved there as how says.
    void pp_pageShown(const QString& path, BookPageView::Navigation how);

    std::shared_ptr<ZNTEBookLib::ZNTEBook> mBook;
    qint64 mCurIndex = 0;
    qint64 mRenderMode = kDefaultRenderMode;
    FolderItem mTempArchiveFolder;
    QStringList mListOfPages;
    QString mmPackageFileRoot;

    const QString mToken;
    QColor mBackColor = Qt::white;
    std::shared_ptr<HTMLBook::BookFolder> mFolder;   // holds mTempArchiveFolder
    QHash<QString, QString> mShownAs;                // pathKey (folded) -> the file shown for that page
    QHash<QString, QString> mFiles;                  // filePathKey (folded) -> filePathKey of the book's files
    BookPageView* mPageViewer = nullptr;
    QString mShownPath;                              // the pane path the main frame last went to
    bool mMovedByPage = false;                       // it went there by the page's own move
    HTMLContentsList* mThumbsList = nullptr;
    QPointer<HTMLBookLoader> mLoader;
};
