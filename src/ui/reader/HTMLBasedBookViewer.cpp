/*
 * Shows one HTML page of a book at a time, with the book's contents in an optional list beside it.
 * setBook empties the pane's state and starts a loader; its report reaches pp_loaded, which serves
 * the unpacked folder under the pane's token, fills the list and renders page 1. Page turns and
 * contents choices set mCurIndex and go through pp_loadPage to the web view. Moves inside the view
 * come back through PageViewer_Navigate, which allows or refuses them and brings mCurIndex into
 * line. mFiles and mShownAs, both keyed by case-folded paths, decide which file answers for a
 * path.
 */
#include "ui/reader/HTMLBasedBookViewer.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Overloaded.h"
#include "core/gui/DialogService.h"
#include "ebook/metadata/ZNTNCXDescriptorItem.h"
#include "ebook/metadata/ZNTNCXNavMap.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/reader/BookWebView.h"
#include "ui/reader/HTMLContentsList.h"
#include "ui/shared/UrlOpener.h"

#include <QPalette>

using ZNTEBookLib::ZNTEBook;
using Locks = ZNTControlLocks::Locks;
using Navigation = BookPageView::Navigation;

namespace {

// A page path and the fragment of its last part ("a.html#x#y": "a.html", "y").
std::pair<QString, QString> splitFragment(const QString& path)
{
    // The search for "#" starts after the last slash, so one in a folder's name stays part of the
    // path: "a#b/c.html#x" gives "a#b/c.html" and "x". Without a slash it starts at 0.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype hash = path.indexOf(QLatin1Char('#'), slash + 1);
    if (hash < 0)
        return {path, QString()};
    return {path.left(hash), path.mid(path.lastIndexOf(QLatin1Char('#')) + 1)};
}

} // namespace

HTMLBasedBookViewer::HTMLBasedBookViewer(QWidget* parent, const PageViewMaker& makeView)
    : ReaderPane(parent), mToken(BookWebEngine::newToken())
{
    resize(kDesignedSize);
    // Lets Qt fill the pane with its palette's Window colour, which is what setBackgroundColor
    // sets.
    setAutoFillBackground(true);
    setBackgroundColor(mBackColor);

    mPageViewer = makeView ? makeView(this, mToken) : new BookWebView(mToken, this);
    QWidget* view = mPageViewer->widget();
    view->setObjectName(QStringLiteral("PageViewer"));
    view->setGeometry(0, 0, kDesignedSize.width(), kDesignedSize.height());
    mPageViewer->navigationHandler = [this](const QUrl& url, Navigation how, bool mainFrame) {
        return PageViewer_Navigate(url, how, mainFrame);
    };

    mThumbsList = new HTMLContentsList(this);
    mThumbsList->setGeometry(kListDesigned);
    mThumbsList->hide();
    connect(mThumbsList, &QTreeWidget::itemSelectionChanged, this, [this] { ThumbsList_Change(); });
    connect(mThumbsList, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* row) { ThumbsList_ExpandRow(row); });
    connect(mThumbsList, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* row) { ThumbsList_CollapseRow(row); });

    ZNTControlLocks* locks = ZNTControlLocks::of(this);
    locks->setLocks(view, Locks(ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::right
                                | ZNTControlLocks::bottom));
    locks->setLocks(mThumbsList, Locks(ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::bottom));
}

HTMLBasedBookViewer::~HTMLBasedBookViewer()
{
    pp_releaseLoader();
    p_TempArchiveRemove();
}

bool HTMLBasedBookViewer::canRenderBook(const std::shared_ptr<ZNTEBook>& book) const
{
    return HTMLBook::formatOf(book).has_value();
}

bool HTMLBasedBookViewer::canDisplayTOC() const
{
    // Without a book formatOf gives nothing, so the answer is false.
    const std::optional<HTMLBook::Format> format = HTMLBook::formatOf(mBook);
    return format && *format != HTMLBook::Format::ODT;
}

bool HTMLBasedBookViewer::isLoading() const
{
    // The QPointer turns null once the loader is deleted after its run, so it is tested first.
    return mLoader && mLoader->isRunning();
}

// ---- The book

void HTMLBasedBookViewer::setBook(const std::shared_ptr<ZNTEBook>& book)
{
    // A null book goes on and empties the pane; a record of no known format returns here, before
    // the book shown loses its folder or pages.
    if (book && !canRenderBook(book))
        return;
    pp_releaseLoader();
    p_TempArchiveRemove();
    mListOfPages.clear();
    mShownAs.clear();
    mFiles.clear();
    mmPackageFileRoot.clear();
    // Page 0 is no page. If the old number stayed at 1, renderPage(1) would take the new book's
    // first page for the page already shown and refuse it.
    mCurIndex = 0;
    mBook = book;
    // mBook is set by now, so book() returns the record even when it has no package to load.
    if (!book || !book->archiveConsumer()) {
        pp_showBlankPage();
        return;
    }
    mLoader = new HTMLBookLoader(this);
    HTMLBookLoader* loader = mLoader;
    // std::visit must cover every alternative of the report, so a new kind of report does not
    // compile until it is handled here.
    loader->reportHandler = [this](const HTMLBookLoader::Report& report) {
        std::visit(Overloaded{[this](const HTMLBook::Loaded& r) { pp_loaded(r); }}, report);
    };
    // The handler remembers its own loader: once setBook has let that one go or started another,
    // mLoader differs and a late end must not delete the newer loader. Deletion is deferred
    // because this closure is stored in the loader that is calling it.
    loader->finishedHandler = [this, loader] {
        if (mLoader == loader)
            mLoader->deleteLater();
    };
    loader->killedHandler = loader->finishedHandler;
    loader->load(book);
}

void HTMLBasedBookViewer::pp_releaseLoader()
{
    if (HTMLBookLoader* loader = mLoader.data()) {
        // Cleared before the hand-over, so that the loader's finished handler no longer finds
        // itself in mLoader and leaves its deletion to others.
        mLoader = nullptr;
        loader->handOverToApplication();
    }
}

void HTMLBasedBookViewer::pp_loaded(HTMLBook::Loaded loaded)
{
    // A null folder is the sign of failure; loadBook's error then holds the reason.
    if (!loaded.folder) {
        pp_showBlankPage();
        DialogService::Alert alert;
        alert.message = localizedText("The book could not be opened.");
        alert.explanation = loaded.error;
        alert.window = window();
        if (auto dialogs = DialogService::installed())
            dialogs->showAlert(alert);
    } else {
        mFolder = std::move(loaded.folder);
        // The order matters from here to renderPage(1): that call refuses a null folder or a page
        // beyond the count, pp_loadPage looks the file up in mFiles and mShownAs, and the contents
        // rows are built with mmPackageFileRoot.
        mTempArchiveFolder = mFolder->folder();
        BookWebEngine::serve(mToken, mTempArchiveFolder);
        mListOfPages = loaded.pages;
        mmPackageFileRoot = loaded.packageRoot;
        mShownAs = loaded.shownAs;
        mFiles = loaded.files;
        mBook->setNumberOfPages(mListOfPages.size());
        // Ready-made rows win over an NCX document. For ODT neither branch runs.
        if (loaded.rows)
            pp_pageRows(*loaded.rows);
        else if (canDisplayTOC())
            pp_initTOC(loaded.navigation, loaded.titleRowSource);
        renderPage(1);
    }
    if (loadedHandler)
        loadedHandler();
}

void HTMLBasedBookViewer::p_TempArchiveRemove()
{
    // The token stops serving the folder before mFolder lets go of it. The null mTempArchiveFolder
    // then makes renderPage and pp_loadPage refuse until the next book has arrived.
    BookWebEngine::withdraw(mToken);
    mTempArchiveFolder = FolderItem();
    mFolder.reset();                                 // removed on a worker once no one holds it
}

// ---- Pages

bool HTMLBasedBookViewer::renderPage(qint64 page)
{
    // The page count is read from the record, so the list's own size is checked as well before
    // at(page - 1).
    if (mTempArchiveFolder.isNull() || page == mCurIndex || page < 1 || !mBook || page > mBook->numberOfPages()
        || page > mListOfPages.size())
        return false;
    mCurIndex = page;
    pp_loadPage(mListOfPages.at(page - 1));
    return true;
}

void HTMLBasedBookViewer::pp_loadPage(const QString& path)
{
    // ThumbsList_Change comes here without renderPage's checks, so the folder is tested again.
    if (mTempArchiveFolder.isNull())
        return;
    // A file whose name holds "#" is that file; otherwise what follows the
    // last part's "#" is a place in the page.
    QString fragment;
    QString file = pp_bookFile(path);
    if (file.isEmpty()) {
        // For "text/ch2.html#n4" the first lookup finds no such file; the second finds
        // "text/ch2.html", and "n4" becomes the fragment.
        const auto [named, place] = splitFragment(path);
        file = pp_bookFile(named);
        fragment = place;
    }
    // A missing file leaves the page shown.
    if (file.isEmpty())
        return;
    mPageViewer->loadUrl(BookWebEngine::pageUrl(mToken, file, fragment));
}

QString HTMLBasedBookViewer::pp_bookFile(const QString& path) const
{
    QString key = HTMLBook::filePathKey(path);
    // An empty path, "." and "/" come down to an empty key and name no file.
    if (key.isEmpty())
        return QString();
    // A page shown as another file is swapped first: with "content.xml" mapped to
    // "content.xml.html", the second name is the one looked up in mFiles. Other paths keep their
    // own key.
    key = mShownAs.value(key.toCaseFolded(), key);
    // Only files the book has, by their own names (letter case ignored).
    return mFiles.value(key.toCaseFolded());
}

void HTMLBasedBookViewer::pp_pageShown(const QString& path, Navigation how)
{
    mShownPath = path;
    // Any move but Navigation::Other clears the flag, which gives the page one move of its own
    // again.
    mMovedByPage = how == Navigation::Other;
}

// Makes two passes over the page list: the first compares whole names with any "#" kept, the
// second cuts both sides at the first "#". With "a.html" listed, "a.html#x" fails the first pass
// and matches in the second.
qint64 HTMLBasedBookViewer::pp_pageNumberOf(const QString& path) const
{
    // A page whose file name holds "#" is found by its whole name first.
    for (const auto keyOf : {&HTMLBook::filePathKey, &HTMLBook::pathKey}) {
        QString key = keyOf(path);
        if (key.isEmpty())
            continue;
        // The file shown for a page stands for that page.
        for (auto shown = mShownAs.cbegin(); shown != mShownAs.cend(); ++shown)
            if (shown.value().compare(key, Qt::CaseInsensitive) == 0)
                key = shown.key();
        // The first equal entry wins. With "a.html#1" and "a.html#2" listed, "a.html" gives the
        // number of the first, while "a.html#2" has already matched its own entry in the first
        // pass.
        for (qsizetype i = 0; i < mListOfPages.size(); ++i)
            if (keyOf(mListOfPages.at(i)).compare(key, Qt::CaseInsensitive) == 0)
                return i + 1;
    }
    return 0;
}

QString HTMLBasedBookViewer::blankPage(const QColor& color)
{
    // Each channel is padded to two hex digits, so red 0, green 128, blue 255 gives "0080FF";
    // unpadded, the digits would shift into another colour.
    const QString digits = QStringLiteral("%1%2%3")
                               .arg(color.red(), 2, 16, QLatin1Char('0'))
                               .arg(color.green(), 2, 16, QLatin1Char('0'))
                               .arg(color.blue(), 2, 16, QLatin1Char('0'))
                               .toUpper();
    return QStringLiteral("<html><head/><body style=\"background-color: #") + digits + QStringLiteral(";\"></html>");
}

void HTMLBasedBookViewer::pp_showBlankPage()
{
    mPageViewer->loadHtml(blankPage(mBackColor));
}

// Answers whether the view may go to url, and records main-frame moves. An Asked move may also go
// to a data: address in the main frame; that page has no file, so its recorded path is empty.
// Frames inside a page may load the pane's own addresses but leave mShownPath and mCurIndex alone.
bool HTMLBasedBookViewer::PageViewer_Navigate(const QUrl& url, Navigation how, bool mainFrame)
{
    const bool ours = BookWebEngine::isPaneUrl(url, mToken);
    if (how == Navigation::Asked) {
        const bool allowed = ours || (mainFrame && url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0);
        if (allowed && mainFrame)
            pp_pageShown(ours ? BookWebEngine::panePath(url, mToken) : QString(), how);
        return allowed;
    }
    if (!mainFrame)
        return ours;
    if (ours) {
        // A link to no file of the book leaves the page as it is.
        const QString path = BookWebEngine::panePath(url, mToken);
        if (!mFiles.contains(path.toCaseFolded()))
            return false;
        // A page moves by itself (a refresh, a redirect) once after each of
        // the reader's moves, and never to itself: a page that reloads
        // itself, or two that send the reader to each other, come to rest
        // and leave the reader free to turn the page.
        if (how == Navigation::Other
            && (mMovedByPage || path.compare(mShownPath, Qt::CaseInsensitive) == 0))
            return false;
        // Recorded before the answer, so that the next move is judged against it: after a click to
        // a.html, its redirect to b.html passes and sets mMovedByPage, and b.html's redirect back
        // is refused.
        pp_pageShown(path, how);
        // A file of the book that is not in the page list still opens, and the page number stays.
        if (const qint64 page = pp_pageNumberOf(path))
            mCurIndex = page;
        return true;
    }
    // Only a click opens an address outside; a page's own move there is just refused.
    if (how == Navigation::LinkClicked && UrlOpener::isExternal(url))
        UrlOpener::openExternal(url);
    return false;
}

// ---- Contents

void HTMLBasedBookViewer::pp_initTOC(const std::shared_ptr<ZNTNCXLib::ZNTNCXPackage>& document,
                                     const QString& titleSource)
{
    mThumbsList->clear();
    // Without a source the title row stays untagged, which ThumbsList_Change takes as page 1.
    std::optional<ContentsRow> titleTag;
    if (!titleSource.isEmpty())
        titleTag = ContentsRow{titleSource, nullptr, nullptr, std::nullopt};
    QList<QTreeWidgetItem*> rows{HTMLContentsList::newRow(mBook ? mBook->title() : QString(), titleTag)};
    const auto map = document ? document->navMap() : nullptr;
    if (map) {
        for (const auto& point : map->navPoints())
            pp_insertNavPoint(point, nullptr, nullptr, &rows);
    }
    // One call inserts the whole batch instead of updating the list row by row; the list owns the
    // rows from here.
    mThumbsList->addTopLevelItems(rows);
}

QTreeWidgetItem* HTMLBasedBookViewer::pp_insertNavPoint(const ZNTNCXLib::ZNTNCXNavPointRef& point,
                                                        const ZNTNCXLib::ZNTNCXNavPointRef& parent,
                                                        QTreeWidgetItem* parentRow, QList<QTreeWidgetItem*>* batch)
{
    // A point without content, or whose first label has no text, gets no row.
    const auto content = point ? point->content() : nullptr;
    if (!content)
        return nullptr;
    const QString src = content->getAttributeValue(QStringLiteral("src")).toString();
    // The source serves as label only for a point with no labels at all.
    QString label = src;
    if (!point->navLabels().isEmpty()) {
        const auto text = point->navLabels().first() ? point->navLabels().first()->text() : nullptr;
        if (!text)
            return nullptr;
        label = text->toString();
    }
    if (HTMLBook::formatOf(mBook) == HTMLBook::Format::CHM)
        label = HTMLBook::chmLabel(label);
    // Root and source are joined as they stand, with no slash put between: "OEBPS/" and
    // "ch1.html#a" give "OEBPS/ch1.html#a". For a format that reports no package root the source
    // stands alone.
    ContentsRow tag{mmPackageFileRoot + src, parent, point, std::nullopt};
    // The child points are kept in the tag, without rows, until ThumbsList_ExpandRow needs them;
    // it does nothing for a tag that has none.
    if (!point->navPoints().isEmpty())
        tag.children = point->navPoints();
    QTreeWidgetItem* row = HTMLContentsList::newRow(label, std::move(tag));
    if (parentRow)
        parentRow->addChild(row);
    else if (batch)
        batch->append(row);
    else
        mThumbsList->addTopLevelItem(row);
    return row;
}

void HTMLBasedBookViewer::pp_pageRows(const QList<HTMLBook::PageRow>& pages)
{
    mThumbsList->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(pages.size());
    for (const HTMLBook::PageRow& page : pages)
        rows.append(HTMLContentsList::newRow(page.title, ContentsRow{page.src, nullptr, nullptr, std::nullopt}));
    mThumbsList->addTopLevelItems(rows);
}

void HTMLBasedBookViewer::ThumbsList_ExpandRow(QTreeWidgetItem* row)
{
    const ContentsRow* tag = HTMLContentsList::tagOf(row);
    // A row that has its children is left alone, or a repeated expansion would list them twice.
    if (!tag || !tag->children || row->childCount() > 0)
        return;
    const auto source = tag->source;
    for (const auto& child : *tag->children)
        pp_insertNavPoint(child, source, row, nullptr);
}

void HTMLBasedBookViewer::ThumbsList_CollapseRow(QTreeWidgetItem* row)
{
    if (!HTMLContentsList::tagOf(row))
        return;
    // Every descendant goes; expanding again lists the children collapsed.
    const bool selectedBelow = [&] {
        // Climbs from the current item: it lies below row when row is its parent or the parent of
        // one of its ancestors. The row itself does not count.
        for (QTreeWidgetItem* item = mThumbsList->currentItem(); item; item = item->parent())
            if (item->parent() == row)
                return true;
        return false;
    }();
    // Moving the current item and deleting rows could signal a changed selection, and
    // ThumbsList_Change would then open a page the reader did not choose.
    const QSignalBlocker quiet(mThumbsList);
    // Done while the children still exist, so the current item is one that stays; NoUpdate keeps
    // the row from being selected by it.
    if (selectedBelow)
        mThumbsList->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
    // takeChildren hands the rows over to the caller, so they are deleted here.
    qDeleteAll(row->takeChildren());
}

void HTMLBasedBookViewer::ThumbsList_Change()
{
    const QList<QTreeWidgetItem*> selected = mThumbsList->selectedItems();
    // The selection can also change to nothing, for instance when the list is cleared.
    if (selected.isEmpty())
        return;
    const ContentsRow* tag = HTMLContentsList::tagOf(selected.first());
    if (!tag) {
        renderPage(1);
        return;
    }
    // The page list and mFiles hold plain names, so escapes are decoded first: "ch%201.html"
    // becomes "ch 1.html".
    const QString source = QUrl::fromPercentEncoding(tag->src.toUtf8());
    if (source.isEmpty())
        return;
    // renderPage is not used here: it would refuse an entry that points to another place in the
    // current page. A source that is in no page list entry leaves the number as it is.
    if (const qint64 page = pp_pageNumberOf(source))
        mCurIndex = page;
    pp_loadPage(source);
}

void HTMLBasedBookViewer::showTOC(bool show)
{
    // isHidden tells the list's own state even while the pane is off screen, where isVisible would
    // be false. Equal values mean there is something to change.
    if (mThumbsList->isHidden() != show)
        return;
    QWidget* view = mPageViewer->widget();
    if (show) {
        // In a pane 300 wide the list takes 75 and the view starts at 76 with 224, which leaves
        // one column between them.
        const int listWidth = int(width() * 0.25);
        mThumbsList->setGeometry(0, 0, listWidth, height());
        view->setGeometry(listWidth + 1, 0, width() - listWidth - 1, height());
    } else {
        view->setGeometry(0, 0, width(), height());
    }
    mThumbsList->setVisible(show);
}

// ---- Look

void HTMLBasedBookViewer::setBackgroundColor(const QColor& color)
{
    // Kept for the next blank page; one that is already shown keeps its colour.
    mBackColor = color;
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
}

void HTMLBasedBookViewer::setRenderMode(qint64 mode)
{
    if (mode == mRenderMode || !renderModes().contains(mode))
        return;
    mRenderMode = mode;
    update();
}
