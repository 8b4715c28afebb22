/*
 * Builds the book form's controls at their design positions, connects their handlers and takes in
 * the books to show. The constructor runs pp_build() first, because pp_wire() and pp_setTabOrder()
 * dereference the controls it creates. What is on show lives in mBooks and mSelection:
 * editBooks(), editSelection() and setCurrentBook() set both together, drop the citation data not
 * yet saved and finish with p_bookChanged(), which refills the controls from that state. The
 * handlers carry clicks and keys to the form's commands and list helpers, and mFilling separates
 * the form's own changes from the person's. Closing stops a running save before the searches.
 */
#include "ui/forms/BookFormView.h"
#include "ui/forms/BookFormViewSupport.h"

#include "base/AppLocalizedLists.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/ThreadHandOver.h"
#include "library/AppLibraryReaders.h"
#include "library/AppLibraryWriter.h"
#include "model/book/AppModelEnvironment.h"
#include "services/AppImageExport.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/FormComboBox.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SmallSystemFont.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIcon.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/controls/ZNTViewableItemCollector.h"
#include "ui/forms/FormControls.h"
#include "ui/forms/FormOptionalViews.h"
#include "ui/forms/TextEditorView.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "websearch/AppRemoteMDSearch.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QCompleter>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>

namespace {

using bookform::lists;

using L = ZNTControlLocks;

// The edge sets are plain ints so that pp_list() and the icon helpers can take them as parameters;
// each call turns them back into L::Locks.
constexpr int kLT = L::left | L::top;
constexpr int kLTR = L::left | L::top | L::right;
constexpr int kTR = L::top | L::right;
constexpr int kLB = L::left | L::bottom;
constexpr int kRB = L::right | L::bottom;

} // namespace

BookFormView::BookFormView(const AppDatabaseRef& library, ZNTViewableItemCollector* collector, QWidget* parent)
    : RecordFormView(library, kDesignSize, parent)
    , mDataCollector(collector)
{
    setObjectName(QStringLiteral("BookFormView"));
    setAcceptDrops(false);                           // drops go to the cover well only
    pp_build();
    pp_wire();
    pp_setTabOrder();
    // No book is set yet, so this first refill runs with mBooks empty and currentBook() null; the
    // refill has to cope with that state.
    p_bookChanged();
}

BookFormView::Controls BookFormView::controls() const
{
    // The struct is filled by position, so this list must keep exactly the order of the fields in
    // Controls. Neighbours of the same type, such as two QLabel or QComboBox pointers, would be
    // swapped without a compile error. A new control needs its place in both.
    return {mTopHeaderView1, mHeaderIcon, mProgressSearch, mZNTButtonOptions, mZNTButtonClose, mZNTButtonImport, mBtnGoNext, mBtnGoPrevious, mLabelTitle, mTextTitle, mLabelAuthors, mComboAuthors, mLabelSynopsis, mComboPublisher, mLabelLanguage, mComboLanguage, mLabelType, mComboType, mLabelGenre, mComboGenre, mBookCover, mLabelPublisher, mLabelPublished, mTextPubDate, mLabelCollection, mComboCollection, mCollectionIndex, mLabelRating, mBookRating, mLabelIdentifiers, mTextTitleSort, mLabelTitleSort, mLabelNotes, mLabelKeywords, mListNotes, mListKeywords, mLabelHistory, mListIdentifiers, mLabelSource, mTextSource, mBtnUpdateTitleForSort, mReportViewer, mBtnIdentifiers, mBtnKeywords, mBtnNotes, mTextEditorView1, mTimerMDWebSearch, mBtnReveal};
}

BookFormView::~BookFormView()
{
    // Called here and not left to the base destructor, where a virtual call would no longer reach
    // this class's pp_closing().
    pp_close();                                      // its searches stop while it is still whole
}

ZNTPopupView* BookFormView::popupView() const
{
    return optionalViews()->popupView();
}

// ---- Building

QComboBox* BookFormView::pp_combo(const QRect& frame)
{
    QComboBox* box = newFormComboBox(this, frame);
    locks()->setLocks(box, L::Locks(kLT));
    return box;
}

// Makes a one-column list without header or in-place editing: rows change only through the form's
// own helpers, such as pp_editRow(). Multiple selection lets pp_removeSelection() take several
// rows at once.
ZNTCoreList* BookFormView::pp_list(const QRect& frame, int locks)
{
    auto* list = new ZNTCoreList(this);
    list->setFrame(frame);
    list->setHeaderHidden(true);
    list->setSelectionType(ZNTCoreList::SelectionType::multiple);
    list->setFont(smallSystemFont(list->font()));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->rows()->setColumnCount(1);
    ZNTControlLocks::of(this)->setLocks(list, L::Locks(locks));
    return list;
}

// Positions are those of the 1059 x 731 design. Children of the header bar are placed relative to
// the bar, which starts at 0,0, so their numbers read the same as the form's. The order of
// creation matters for stacking: a control made later lies above an earlier sibling.
void BookFormView::pp_build()
{
    // Created in the design's order, which is also the stacking order.
    mTopHeaderView1 = new TopHeaderView(this);
    mTopHeaderView1->setGeometry(0, 0, 1059, 46);
    locks()->setLocks(mTopHeaderView1, L::Locks(kLTR));
    // The bar has a lock set of its own, since its children follow the bar's edges and not the
    // form's.
    ZNTControlLocks* header = ZNTControlLocks::of(mTopHeaderView1);

    mHeaderIcon = new QLabel(mTopHeaderView1);
    mHeaderIcon->setGeometry(36, 6, 32, 32);
    header->setLocks(mHeaderIcon, L::Locks(kLT));

    mProgressSearch = new ZNTProgressWheel(mTopHeaderView1);
    mProgressSearch->setGeometry(895, 7, 40, 32);
    mProgressSearch->hide();
    header->setLocks(mProgressSearch, L::Locks(kTR));

    const auto iconView = [&](const QRect& frame, int locks) {
        auto* button = new ZNTButtonIconView(mTopHeaderView1);
        button->setGeometry(frame);
        header->setLocks(button, L::Locks(locks));
        return button;
    };
    mZNTButtonOptions = iconView(QRect(947, 6, 40, 32), kTR);
    mZNTButtonOptions->setIcons(formPicture("tb_options", "png"));
    mZNTButtonOptions->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    mZNTButtonClose = iconView(QRect(1026, 6, 25, 33), kTR);
    mZNTButtonClose->setIcons(formPicture("form_cancel-N", "png"), formPicture("form_cancel-P", "png"));
    mZNTButtonImport = iconView(QRect(993, 6, 27, 33), kTR);
    mZNTButtonImport->setIcons(formPicture("form_commit-N", "png"), formPicture("form_commit-P", "png"));
    mBtnGoNext = iconView(QRect(72, 10, 24, 24), kLT);
    mBtnGoNext->setIcons(formPicture("gonext", "png"));
    mBtnGoNext->setEnabled(false);
    mBtnGoPrevious = iconView(QRect(8, 10, 24, 24), kLT);
    mBtnGoPrevious->setIcons(formPicture("goprevious", "png"));
    mBtnGoPrevious->setEnabled(false);

    mLabelTitle = pp_caption("Title", QRect(281, 57, 62, 16), kLT);
    mTextTitle = newFormField(this, QRect(281, 78, 321, 20), kLT);
    mLabelAuthors = pp_caption("Author(s)", QRect(281, 162, 70, 16), kLT);
    mComboAuthors = pp_combo(QRect(281, 183, 414, 20));
    mLabelSynopsis = pp_caption("Synopsis", QRect(707, 57, 70, 16), kLT);
    mComboPublisher = pp_combo(QRect(281, 235, 210, 20));
    mLabelLanguage = pp_caption("Language", QRect(281, 374, 70, 16), kLT);
    mComboLanguage = pp_combo(QRect(281, 395, 210, 20));
    // The shell's lists come first; without a shell, or with one that has no lists, the model
    // environment's lists fill the box, so the form can also be built outside the running
    // application.
    if (const AppLocalizedLists* lists = AppShell::instance() ? AppShell::instance()->localizedLists() : nullptr)
        mComboLanguage->addItems(lists->languages());
    else
        mComboLanguage->addItems(AppModelEnvironment::shared()->localizedLists().languages());
    // QComboBox makes the first item current when items go into an empty box. Clearing the text
    // keeps the field from showing a language nobody chose, which currentValues() could otherwise
    // read as an entry; the type box below needs the same.
    mComboLanguage->setEditText(QString());
    mLabelType = pp_caption("Type", QRect(503, 374, 70, 16), kLT);
    mComboType = pp_combo(QRect(503, 395, 192, 20));
    mComboType->addItems(AppModelEnvironment::shared()->localizedLists().bookTypes());
    mComboType->setEditText(QString());
    mLabelGenre = pp_caption("Genre", QRect(281, 427, 70, 16), kLT);
    mComboGenre = pp_combo(QRect(281, 448, 414, 20));

    mBookCover = new BookCoverWell(this);
    mBookCover->setGeometry(1, 57, 272, 400);
    mBookCover->hasBackColor = true;
    mBookCover->backColor = Qt::white;
    mBookCover->readOnly = false;
    mBookCover->dragEnabled = true;
    mBookCover->setFocusPolicy(Qt::NoFocus);
    const QImage dotted = formPicture("dottedrect", "png");
    // A picture that cannot be loaded leaves the well with its own default backdrop.
    if (!dotted.isNull())
        mBookCover->setNoImageBackdrop(dotted);
    locks()->setLocks(mBookCover, L::Locks(kLT));

    mLabelPublisher = pp_caption("Publisher", QRect(281, 215, 70, 16), kLT);
    mLabelPublished = pp_caption("Published (YYYY-MM-DD)", QRect(503, 215, 192, 16), kLT);
    mTextPubDate = new SQLDateInputField(this);
    mTextPubDate->setGeometry(503, 235, 192, 20);
    mTextPubDate->setFont(smallSystemFont(mTextPubDate->font()));
    locks()->setLocks(mTextPubDate, L::Locks(kLT));
    mLabelCollection = pp_caption("Collection", QRect(281, 480, 174, 16), kLT);
    mComboCollection = pp_combo(QRect(281, 504, 324, 20));

    mCollectionIndex = new ZNTComboTextField(this);
    mCollectionIndex->setGeometry(617, 504, 78, 22);
    mCollectionIndex->increment = 1.0;
    // The lower limit has to reach down to noneValue: -1 means an empty field, which leaves 0 free
    // as a real position in a collection.
    mCollectionIndex->setLimits(Pair(-1.0, 1000000.0));
    mCollectionIndex->noneValue = -1.0;              // no number, or numbers that differ: an empty field
    mCollectionIndex->textVal()->setFont(smallSystemFont(mCollectionIndex->textVal()->font()));
    locks()->setLocks(mCollectionIndex, L::Locks(kLT));

    // The link icons mark, in combined mode, the fields every book takes.
    const QPixmap link = QPixmap::fromImage(formPicture("link", "png"));
    // Takes the position in form coordinates and converts it to the parent's, so the parent must
    // already have its geometry. Icon 8 at 679,57 inside the rating caption at 614,57 lands at
    // 65,0; with the form itself as parent nothing is subtracted. The index goes straight into
    // mLinkIcons and must stay below kLinkIconCount.
    const auto linkIcon = [&](int index, const QPoint& at, int locks, QWidget* parent) {
        auto* icon = new QLabel(parent);
        icon->setObjectName(QStringLiteral("LinkIcon"));
        icon->setProperty("index", index);
        icon->setGeometry(QRect(at - parent->mapTo(this, QPoint(0, 0)), QSize(16, 16)));
        icon->setPixmap(link);
        // Clicks pass through the icon to whatever lies beneath it.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->hide();
        ZNTControlLocks::of(parent)->setLocks(icon, L::Locks(locks));
        mLinkIcons[index] = icon;
    };
    // The index ties an icon to its field: 0 authors, 1 publisher, 2 language, 3 type, 4 genre, 5
    // collection, 6 keywords, 7 notes, 8 rating. LinkIcon() hands icons out by these numbers, so
    // they must not be reordered.
    linkIcon(0, {678, 162}, kLT, this);
    linkIcon(1, {475, 214}, kLT, this);
    linkIcon(2, {475, 374}, kLT, this);
    linkIcon(3, {679, 374}, kLT, this);
    linkIcon(4, {679, 427}, kLT, this);
    linkIcon(5, {588, 483}, kLT, this);

    mLabelRating = pp_caption("Rating", QRect(614, 57, 76, 16), kLT);
    linkIcon(8, {679, 57}, kLT, mLabelRating);
    mBookRating = new ZNTComboTextField(this);
    mBookRating->setGeometry(614, 76, 80, 22);
    mBookRating->increment = 0.5;
    mBookRating->setLimits(Pair(0.0, 5.0));
    mBookRating->setInputEnabled(true);              // typed as well as stepped
    mBookRating->textVal()->setFont(smallSystemFont(mBookRating->textVal()->font()));
    // The fields show their numbers from the start, as after every later reset.
    mBookRating->setValue(1);
    // Each field first gets a different value, so that the last call is a real change whatever the
    // field started with. The rating ends at 0, the collection index at its noneValue and
    // therefore empty.
    mBookRating->setValue(0);
    mCollectionIndex->setValue(0);
    mCollectionIndex->setValue(-1);
    locks()->setLocks(mBookRating, L::Locks(kLT));

    mLabelIdentifiers = pp_caption("Identifiers", QRect(281, 267, 141, 16), kLT);
    mTextTitleSort = newFormField(this, QRect(281, 130, 413, 20), kLT);
    mLabelTitleSort = pp_caption("Title Sort", QRect(281, 107, 172, 16), kLT);
    mLabelNotes = pp_caption("Notes", QRect(706, 542, 77, 16), kLB);
    mLabelKeywords = pp_caption("Keywords", QRect(281, 542, 174, 16), kLT);
    // The notes hold to the bottom edge, and the synopsis editor above them is locked on all four
    // sides, so extra height goes to the editor. In the middle column the keywords list takes it,
    // with the source field held to the bottom below.
    mListNotes = pp_list(QRect(707, 570, 349, 158), L::left | L::right | L::bottom);
    mListKeywords = pp_list(QRect(281, 569, 414, 104), L::left | L::top | L::bottom);
    linkIcon(6, {624, 542}, kLT, this);
    linkIcon(7, {985, 542}, kRB, this);

    mLabelHistory = pp_caption("Added Date", QRect(108, 10, 685, 27), kLTR);
    QFont historyFont = mLabelHistory->font();
    historyFont.setBold(false);
    mLabelHistory->setFont(historyFont);
    mLabelHistory->hide();

    mListIdentifiers = pp_list(QRect(281, 288, 414, 74), kLT);
    mLabelSource = pp_caption("Source", QRect(281, 685, 174, 16), kLB);
    mTextSource = newFormField(this, QRect(281, 708, 414, 20), kLB);

    mBtnUpdateTitleForSort = new ZNTButtonIcon(this);
    mBtnUpdateTitleForSort->setGeometry(670, 105, 24, 24);
    mBtnUpdateTitleForSort->initWithIcons(formPicture("undo_24", "png"));
    mBtnUpdateTitleForSort->setFocusPolicy(Qt::NoFocus);
    locks()->setLocks(mBtnUpdateTitleForSort, L::Locks(kLT));

    mReportViewer = new BookCoreHTMLViewer(this);
    mReportViewer->setGeometry(1, 460, 272, 268);
    mReportViewer->setRelativeTo(ZNTApplicationLib::ZNTBundledApp::shared().resource(
        QStringLiteral("bookForm"), QStringLiteral("css"), QString()));
    locks()->setLocks(mReportViewer, L::left | L::top | L::bottom);

    mBtnIdentifiers = pp_addRemoveSegments(QRect(644, 261, 48, 18), kLT);
    mBtnKeywords = pp_addRemoveSegments(QRect(644, 538, 48, 18), kLT);
    mBtnNotes = pp_addRemoveSegments(QRect(1003, 538, 48, 18), kRB);

    mTextEditorView1 = new TextEditorView(this);
    mTextEditorView1->setGeometry(707, 78, 349, 446);
    locks()->setLocks(mTextEditorView1, L::left | L::top | L::right | L::bottom);

    pp_makeSearchTimer(std::make_unique<AppRemoteMDSearch>());

    mBtnReveal = new ZNTButtonIcon(this);
    mBtnReveal->setGeometry(569, 482, 18, 18);
    mBtnReveal->initWithIcons(formPicture("reveal-N", "tif"), formPicture("reveal-P", "tif"));
    mBtnReveal->setFocusPolicy(Qt::NoFocus);
    mBtnReveal->hide();
    locks()->setLocks(mBtnReveal, L::Locks(kLT));

    // Each object name is the member's name without its leading m, for look-ups by name such as
    // findChild().
    nameFormControls({
        {mTopHeaderView1, "TopHeaderView1"}, {mHeaderIcon, "HeaderIcon"}, {mProgressSearch, "ProgressSearch"},
        {mZNTButtonOptions, "ZNTButtonOptions"}, {mZNTButtonClose, "ZNTButtonClose"},
        {mZNTButtonImport, "ZNTButtonImport"}, {mBtnGoNext, "BtnGoNext"}, {mBtnGoPrevious, "BtnGoPrevious"},
        {mTextTitle, "TextTitle"}, {mComboAuthors, "ComboAuthors"}, {mComboPublisher, "ComboPublisher"},
        {mComboLanguage, "ComboLanguage"}, {mComboType, "ComboType"}, {mComboGenre, "ComboGenre"},
        {mBookCover, "BookCover"}, {mTextPubDate, "TextPubDate"}, {mComboCollection, "ComboCollection"},
        {mCollectionIndex, "CollectionIndex"}, {mBookRating, "BookRating"}, {mTextTitleSort, "TextTitleSort"},
        {mListNotes, "ListNotes"}, {mListKeywords, "ListKeywords"}, {mLabelHistory, "LabelHistory"},
        {mListIdentifiers, "ListIdentifiers"}, {mTextSource, "TextSource"},
        {mBtnUpdateTitleForSort, "BtnUpdateTitleForSort"}, {mReportViewer, "ReportViewer"},
        {mBtnIdentifiers, "BtnIdentifiers"}, {mBtnKeywords, "BtnKeywords"}, {mBtnNotes, "BtnNotes"},
        {mTextEditorView1, "TextEditorView1"}, {mBtnReveal, "BtnReveal"}});
}

void BookFormView::pp_setTabOrder()
{
    // The design's tab indexes; controls that share one keep their creation order.
    const std::pair<QWidget*, int> tabs[] = {
        {mTextTitle, 3},         {mComboAuthors, 5},          {mTextEditorView1->TextEditor(), 7},
        {mComboPublisher, 10},   {mComboLanguage, 12},        {mComboType, 18},
        {mComboGenre, 24},       {mTextPubDate, 41},          {mComboCollection, 43},
        {mCollectionIndex->textVal(), 44}, {mBookRating->textVal(), 55}, {mTextTitleSort, 60},
        {mListNotes, 65},        {mListKeywords, 66},         {mListIdentifiers, 83},
        {mTextSource, 85},       {mReportViewer, 88}};
    setFormTabOrder(QList<std::pair<QWidget*, int>>(std::begin(tabs), std::end(tabs)));
}

void BookFormView::pp_wire()
{
    // Checked on every paint of the bar, because the host may recolour the label at any time. The
    // test also ends the cycle: changing the palette causes another paint, which then finds black
    // text and no style sheet and changes nothing.
    mTopHeaderView1->paintHandler = [this](QPainter&, const QRegion&) {
        // The host gives every label white text; the history lies on the
        // light header bar and stays black.
        if (mLabelHistory->palette().color(QPalette::WindowText) != Qt::black
            || !mLabelHistory->styleSheet().isEmpty()) {
            // The style sheet goes first, as its colours would win over the palette set below.
            mLabelHistory->setStyleSheet(QString());
            QPalette palette = mLabelHistory->palette();
            palette.setColor(QPalette::WindowText, Qt::black);
            mLabelHistory->setPalette(palette);
        }
    };
    mZNTButtonClose->actionHandler = [this](QAction*) { p_dismiss(); };
    mZNTButtonImport->actionHandler = [this](QAction*) {
        // Asks for the keys held at this moment, not those recorded with the last event. Alt held
        // means the form closes after saving.
        p_doUpdate(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier));
    };
    mBtnGoNext->actionHandler = [this](QAction*) { stepTo(true); };
    mBtnGoPrevious->actionHandler = [this](QAction*) { stepTo(false); };
    mZNTButtonOptions->actionHandler = [this](QAction* item) { optionsAction(item); };
    mBtnUpdateTitleForSort->actionHandler = [this] { BtnUpdateTitleForSort_Action(); };
    mBtnReveal->actionHandler = [this] { p_editCollections(); };
    // Exports only for a single book, since the file name comes from its title: "Emma" gives
    // "Emma_cover". A book without a record gives just "_cover", and an empty well exports
    // nothing.
    mBookCover->exportCoverHandler = [this](BookCoverWell&, const QString& format) {
        if (isComboMode() || !currentBook())
            return;
        const QString title = currentBook()->book() ? currentBook()->book()->title() : QString();
        const QImage shown = mBookCover->image();
        if (!shown.isNull())
            AppImageExport::bookImageExport(Pair(QVariant(shown), QVariant(title + QStringLiteral("_cover"))).toVariant(), format,
                                            window());
    };
    mBookCover->pictureChangedHandler = [this](const QImage&) {
        // mFilling is above zero while the form sets its own controls. Without this test every
        // refill would count as a new cover, and the next save would store it again.
        if (!mFilling)
            mCoverChanged = true;
    };

    const std::pair<ZNTCoreList*, SegmentedControl*> lists[] = {
        {mListNotes, mBtnNotes}, {mListKeywords, mBtnKeywords}, {mListIdentifiers, mBtnIdentifiers}};
    // The handlers capture the list pointer by copy, because the table is gone by the time they
    // run.
    for (const auto& [list, buttons] : lists) {
        list->changeHandler = [this, list] { pp_listSelectionChanged(list); };
        list->selectionChangeHandler = [this, list] { pp_listSelectionChanged(list); };
        list->keyActionDeleteHandler = [this, list] { pp_removeSelection(list); };
        // The identifiers list gets no key action for editing a row; its entries are only added
        // and removed.
        if (list != mListIdentifiers)
            list->keyActionHandler = [this, list](qint64) { pp_editRow(list); };
        // Segment 1 removes the selected rows; any other segment adds, with the editor chosen by
        // the list the buttons belong to.
        buttons->actionHandler = [this, list](qint64 segment) {
            if (segment == 1) {
                pp_removeSelection(list);
                return;
            }
            if (list == mListNotes)
                p_addNote();
            else if (list == mListKeywords)
                p_addKeyword();
            else
                p_addIdentifier();
        };
    }
}

// ---- Lifecycle

void BookFormView::pp_opened()
{
    mBookCover->setFocusPolicy(Qt::NoFocus);         // the well asks for focus when it opens; Tab passes it by
}

void BookFormView::pp_closing()
{
    // A save under way stops (nothing saved before its commit); the
    // windows are told what it saved.
    stopSave();
    // The searches are stopped before the wheel is hidden, so no running search is left behind a
    // wheel that has gone.
    pp_stopSearches();
    mProgressSearch->hide();
}

void BookFormView::editBooks(const QList<AppBookRef>& books)
{
    // An empty list is ignored and the form keeps what it shows; to empty the form, use reset().
    if (books.isEmpty())
        return;
    mBooks = books;
    // isComboMode(), booksCount() and pp_storedIDs() all look at mSelection, so one left over
    // would keep a single book in combined mode under the old selection's ids.
    mSelection.reset();
    mCitationData.reset();
    p_bookChanged();
}

void BookFormView::editSelection(const AppBookRef& first, std::shared_ptr<const BookSelectionSummary> summary)
{
    // Checked before anything changes, so a refused call leaves the form as it was. Two is the
    // minimum because a set mSelection alone switches the form to combined mode.
    if (!first || !summary || summary->count() < 2)
        return;
    // Only the first book is held as an object. For a selection of 500, mBooks has one entry while
    // booksCount() answers 500, so code that needs the whole selection must go by its ids and not
    // by mBooks.
    mBooks = {first};
    mSelection = std::move(summary);
    mCitationData.reset();
    p_bookChanged();
}

QList<qint64> BookFormView::pp_storedIDs() const
{
    // A selection answers with all its ids, though mBooks holds just one of its books.
    if (mSelection)
        return mSelection->ids;
    QList<qint64> ids;
    // Null entries and books not stored yet are skipped, so the result can be shorter than
    // booksCount(): books with id 4, a new one and id 9 give 4 and 9. An empty result means no
    // stored book is shown.
    for (const AppBookRef& book : mBooks)
        if (book && book->existsInDB())
            ids.append(book->storedID());
    return ids;
}

void BookFormView::setCurrentBook(const AppBookRef& book)
{
    mBooks.clear();
    mSelection.reset();
    mCitationData.reset();
    // A null book is allowed and leaves mBooks empty, so currentBook() is null and booksCount() is
    // 0; this is how reset() clears the form.
    if (book)
        mBooks.append(book);
    p_bookChanged();
}
