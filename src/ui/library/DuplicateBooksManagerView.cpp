/*
 * Lets the person choose which possible duplicates are stored after all: the left list has a
 * tickable row per pair, the right one the stored books of the selected pair. Both are painted
 * from a RowLook, a snapshot of a book's text, icon name and cover sources that workers can read
 * without the book itself. Pictures are made off the event loop on first painting and return
 * through pp_pictureArrived to a cache keyed by the look's address. Import snapshots the ticked
 * rows, hands their books to the import job and dismisses the view when the job reports its end.
 */
#include "ui/library/DuplicateBooksManagerView.h"

#include "base/AppPreference.h"
#include "base/ZNTBundledApp.h"
#include "core/Overloaded.h"
#include "core/ThreadHandOver.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/DialogService.h"
#include "core/gui/PictureUtilities.h"
#include "database/records/DBResourceFormat.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryReaders.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/library/LibraryTexts.h"
#include "ui/shared/AppShell.h"
#include "core/gui/PictureDecoding.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QThreadPool>

namespace {

constexpr int kPictureSide = DuplicateBooksManagerView::kRowHeight - 2; // 46
// The text begins 4 pixels after the 46-pixel picture.
constexpr int kTextOffset = DuplicateBooksManagerView::kRowHeight + 2;  // 50

// Entries that hold no AppBook are skipped, so the result may be shorter than the list and has no
// null books.
QList<AppBookRef> booksOf(const QVariant& list)
{
    QList<AppBookRef> books;
    for (const QVariant& item : list.toList()) {
        if (const auto book = variantObject<AppBook>(item))
            books.append(book);
    }
    return books;
}

// Single selection matters for the left list: its change handler reads one active row to fill the
// right list.
void setUpList(ZNTCoreList* list, const QString& heading, bool checkBoxes)
{
    list->rows()->setHeadings({heading});
    if (checkBoxes)
        list->rows()->setColumnType(0, ZNTCoreListModel::ColumnType::checkBox);
    list->setDefaultRowHeight(DuplicateBooksManagerView::kRowHeight);
    list->setSelectionType(ZNTCoreList::SelectionType::single);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setDragEnabled(false);
    QFont font = list->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);    // the small system font
    list->setFont(font);
}

} // namespace

DuplicateBooksManagerView::DuplicateBooksManagerView(QWidget* parent)
    : ZNTContainerControl(parent)
{
    // Set first, as the child rectangles below are laid out for the design size.
    resize(kDesignSize);
    setWindowTitle(libraryText(QStringLiteral("Possible Duplicates"))); // the sheet holding it shows it
    mLocks = ZNTControlLocks::of(this);
    using L = ZNTControlLocks;

    mListDuplicates = new ZNTCoreList(this);
    // The list's top edge, at 45, lies one pixel under the header bar, which is 46 high and
    // created later, hence drawn above it. Locked left and right, this list takes up extra width.
    mListDuplicates->setGeometry(0, 45, 603, 455);
    setUpList(mListDuplicates, QStringLiteral("Last Import"), true);
    mLocks->setLocks(mListDuplicates, L::left | L::top | L::right | L::bottom);

    mTopHeaderView1 = new TopHeaderView(this);
    mTopHeaderView1->setGeometry(0, 0, 958, 46);
    mLocks->setLocks(mTopHeaderView1, L::left | L::top | L::right);

    mBtnCancel = new QPushButton(libraryText(QStringLiteral("Cancel")), this);
    mBtnCancel->setGeometry(831, 512, 107, 24);
    mLocks->setLocks(mBtnCancel, L::right | L::bottom);

    mLabelDupMessage = new QLabel(libraryText(QStringLiteral(
        "The following books have been discovered having titles similar to other ones already stored into the "
        "library in use. Please, choose what to do with them...")), this);
    mLabelDupMessage->setGeometry(7, 9, 938, 29);
    mLabelDupMessage->setWordWrap(true);
    QFont bold = mLabelDupMessage->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 0.85);
    mLabelDupMessage->setFont(bold);
    mLabelDupMessage->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    mLocks->setLocks(mLabelDupMessage, L::left | L::top | L::right);

    mBtnImport = new QPushButton(libraryText(QStringLiteral("Import")), this);
    mBtnImport->setGeometry(712, 512, 107, 24);
    mLocks->setLocks(mBtnImport, L::right | L::bottom);
    // Qt makes push buttons in a dialog auto-default, and Return would then press one of them.
    // With both flags off, neither answers it.
    for (QPushButton* button : {mBtnCancel, mBtnImport}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    mListBooksStored = new ZNTCoreList(this);
    // Ends at 600 + 358 = 958, the header bar's right edge, and covers the last 3 pixels of the
    // left list, which is 603 wide. With no left lock it keeps its width when the view grows.
    mListBooksStored->setGeometry(600, 45, 358, 455);
    setUpList(mListBooksStored, QStringLiteral("Books With Same Title In Library"), false);
    mLocks->setLocks(mListBooksStored, L::top | L::right | L::bottom);

    mCopyProgress = new ZNTProgressWheel(this);
    mCopyProgress->setGeometry(15, 512, 25, 24);
    mCopyProgress->hide();
    mLocks->setLocks(mCopyProgress, L::left | L::bottom);
    mCopyLabel = new QLabel(QStringLiteral("--"), this);
    mCopyLabel->setGeometry(52, 516, 627, 18);
    // Borrows the reduced font that setUpList gave the list, so it must come after that call.
    mCopyLabel->setFont(mListDuplicates->font());
    mCopyLabel->hide();
    mLocks->setLocks(mCopyLabel, L::left | L::right | L::bottom);
    mLabelDupMessage->raise();                       // drawn over the header bar

    mImportJob = new AppImportJob(this);
    mImportJob->reportHandler = [this](const AppImportJob::Report& report) { pp_importReport(report); };
    mImportJob->endedHandler = [this](const AppImportJob::Outcome& outcome) { pp_importBooksPostProc(outcome); };

    for (ZNTCoreList* list : {mListDuplicates, mListBooksStored}) {
        // The list is captured by value, so one painting method serves both and can tell which
        // list's looks to use.
        list->cellBackgroundPaintHandler = [this, list](ZNTGUIUtilities::GraphicsContext& g, qint64 row,
                                                        qint64 column) { return pp_paintCell(list, g, row, column); };
    }
    // Every change of selection rebuilds the right list from the pair in the row's tag. No active
    // row, or a tag that is no pair, empties it.
    mListDuplicates->changeHandler = [this] {
        const qint64 row = mListDuplicates->activeItemIndex();
        if (row < 0) {
            p_displayStoredBooks({});
            return;
        }
        const QVariant tag = mListDuplicates->rows()->rowTag(int(row));
        p_displayStoredBooks(Pair::isPair(tag) ? booksOf(tag.value<Pair>().right) : QList<AppBookRef>());
    };
    // Ticking a row makes it the one shown: the stored books on the right are
    // always those of the row the person acts on, never of another row that
    // stayed selected.
    mListDuplicates->cellActionHandler = [this](qint64 row, qint64) {
        // A row that is already active is left alone, since the right list shows its books
        // already.
        if (row >= 0 && row < mListDuplicates->count() && row != mListDuplicates->activeItemIndex())
            mListDuplicates->setSelected(int(row), true);
    };
    connect(mBtnImport, &QPushButton::clicked, this, [this] { pp_importBooksAsync(); });
    connect(mBtnCancel, &QPushButton::clicked, this, [this] { pp_dismiss(); });
}

// The job is a child of this view and would be deleted only by the base class destructor, after
// this class's members are gone. The run is therefore ended here, while what its handlers use
// still exists.
DuplicateBooksManagerView::~DuplicateBooksManagerView()
{
    *mAlive = false;
    mImportJob->finishNow();                         // what went in is recorded and announced
}

// ---- Rows

QString DuplicateBooksManagerView::rowTextFor(const AppBookRef& book)
{
    // Authors are trimmed and blank ones dropped: title T with the authors " A ", "" and "B" gives
    // "T (A,B)", with no space after the comma. A missing book or record gives an empty text.
    const ZNTEBookLib::ZNTEBookRef record = book ? book->book() : nullptr;
    if (!record)
        return QString();
    QStringList authors;
    for (const QString& author : record->authors())
        if (!author.trimmed().isEmpty())
            authors.append(author.trimmed());
    // No authors: the title alone, never an empty pair of brackets.
    if (authors.isEmpty())
        return record->title();
    return record->title() + QStringLiteral(" (") + authors.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString DuplicateBooksManagerView::kindIconName(const AppBookRef& book)
{
    return book ? pp_kindIconName(*book, book->availableFormats()) : QStringLiteral("mybooks");
}

// The number of formats is tested before the kind of record, so a PDF that also has a second
// format gets the collection icon. A null record fails both casts and ends at the general icon.
// The formats are passed in so that pp_lookOf, which needs them too, reads them once.
QString DuplicateBooksManagerView::pp_kindIconName(const AppBook& book, const QList<DBResourceFormatRef>& formats)
{
    if (formats.size() >= 2)
        return QStringLiteral("mycollection");
    const ZNTEBookLib::ZNTEBookRef record = book.book();
    if (std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookPDF>(record))
        return QStringLiteral("mypdf");
    if (std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookComic>(record))
        return QStringLiteral("mycomics");
    return QStringLiteral("mybooks");
}

DuplicateBooksManagerView::RowLookRef DuplicateBooksManagerView::pp_lookOf(const AppBookRef& book)
{
    auto look = std::make_shared<RowLook>();
    look->text = rowTextFor(book);
    if (!book || !book->book()) {
        look->iconName = kindIconName(book);
        return look;
    }
    const AppBook::FormatList formats = book->availableFormats();
    look->iconName = pp_kindIconName(*book, formats);
    look->storedID = book->storedID();
    look->pictureID = book->storedPictureID();
    look->cover = book->book()->cover();
    // A book of its own for the default cover, drawn on a worker.
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    // Title, authors and first format are copied into a separate book, so a worker never draws
    // from the one the import may be changing.
    record->setTitle(book->book()->title());
    record->setAuthors(book->book()->authors());
    look->coverStandIn = std::make_shared<AppBook>(record);
    if (!formats.isEmpty() && formats.first()) {
        auto format = std::make_shared<DBResourceFormat>();
        format->setFormat(formats.first()->format());
        look->coverStandIn->addFormat(format);
    }
    return look;
}

// Right looks are ready before their rows exist; left ones are made on first request and then
// kept, which is why this const method fills mLeftLooks. A row out of range gives null, which the
// callers treat as nothing to show.
DuplicateBooksManagerView::RowLookRef DuplicateBooksManagerView::pp_look(const ZNTCoreList* list, int row) const
{
    if (list != mListDuplicates)
        return row >= 0 && row < mRightLooks.size() ? mRightLooks.at(row) : nullptr;
    if (row < 0 || row >= mLeftLooks.size())
        return nullptr;
    RowLookRef& look = mLeftLooks[row];
    if (!look) {
        const QVariant tag = mListDuplicates->rows()->rowTag(row);
        // A tag that is no pair still gets a look, with empty text and the general icon, so it is
        // not tried again at each painting.
        look = pp_lookOf(Pair::isPair(tag) ? variantObject<AppBook>(tag.value<Pair>().left) : nullptr);
    }
    return look;
}

QString DuplicateBooksManagerView::rowText(const ZNTCoreList* list, int row) const
{
    const RowLookRef look = pp_look(list, row);
    return look ? look->text : QString();
}

void DuplicateBooksManagerView::setup(const QList<Pair>& pairs, const AppDatabaseRef& library, bool forcedCopy)
{
    mSourceDB = library;
    mmForcedCopy = forcedCopy;
    // Without a library no rows are added, and Import can then only report that nothing is ticked.
    if (!library)
        return;
    if (!mReaders && !library->rootFolder().isNull())
        mReaders = std::make_unique<AppLibraryReaders>(library->rootFolder(), 1);
    // One insertion for all the rows: a thousand pairs arrive at once.
    ZNTCoreListModel* rows = mListDuplicates->rows();
    // Rows are appended, so a second call keeps the first one's: after 3 pairs, 2 more get rows 3
    // and 4, and mLeftLooks grows to 5. Row number and look index must stay equal.
    const int first = rows->rowCount();
    rows->addRows(QList<QStringList>(pairs.size(), QStringList{QString()}));
    for (int i = 0; i < pairs.size(); ++i) {
        rows->setRowTag(first + i, pairs.at(i).toVariant());
        rows->setCellCheck(first + i, 0, false);
    }
    // A row's look is taken when it is first shown (or when its book goes to
    // the import, before the run changes it).
    mLeftLooks.resize(mLeftLooks.size() + pairs.size());
    // Selecting comes last, because it reads the row's tag to fill the right list.
    if (mListDuplicates->count() > 0)
        mListDuplicates->setSelected(0, true);
}

// Looks are kept per book in mStoredLooks, so a book that appears in several pairs is snapshotted
// once and shares one cached picture. They outlive the clearing of the right list, which also
// keeps their addresses, the picture cache's keys, from being reused for another look.
void DuplicateBooksManagerView::p_displayStoredBooks(const QList<AppBookRef>& books)
{
    mListBooksStored->removeAll();
    mRightLooks.clear();
    for (const AppBookRef& book : books) {
        RowLookRef& look = mStoredLooks[book.get()];
        if (!look)
            look = pp_lookOf(book);
        // The look goes in before its row, so a painting of row n finds entry n.
        mRightLooks.append(look);
        mListBooksStored->rows()->addRow({QString()}, objectVariant(book));
    }
}

// ---- Painting

QImage DuplicateBooksManagerView::pp_kindIcon(const QString& name)
{
    // A missing resource is remembered as a null image, so the bundle is asked once for each name.
    static QHash<QString, QImage> icons;             // event-loop thread only
    const auto found = icons.constFind(name);
    if (found != icons.constEnd())
        return *found;
    const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().resource(name, QStringLiteral("png"), QString());
    const QImage icon = file.isNull() ? QImage()
                                      : ZNTCoreLib::zntPictureScaled(QImage(file.path()), kPictureSide, kPictureSide);
    icons.insert(name, icon);
    return icon;
}

bool DuplicateBooksManagerView::pp_paintCell(ZNTCoreList* list, ZNTGUIUtilities::GraphicsContext& g, qint64 row,
                                             qint64 column)
{
    const RowLookRef look = pp_look(list, int(row));
    // False means that nothing was drawn here.
    if (!look || column != 0)
        return false;
    // In the left list the drawing starts after the check box.
    int left = 0;
    if (list == mListDuplicates) {
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = QRect(QPoint(0, 0), g.size);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        // The style says where the check box ends, as its size differs between platforms. If its
        // right edge is at 18, left is 21: the picture starts at 21 and the text at 21 + 50 = 71.
        left = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list).right() + 3;
    }
    // The list leaves the selection to the row's painting: the chosen row
    // is highlighted across the cell.
    const bool selected = list->isSelected(row);
    if (selected)
        g.painter.fillRect(QRect(QPoint(0, 0), g.size), list->palette().color(QPalette::Highlight));
    // Null on the first painting, while a worker makes the picture: the kind icon stands in until
    // pp_pictureArrived has the lists repainted.
    QImage picture = pp_picture(look);
    if (picture.isNull())
        picture = pp_kindIcon(look->iconName);
    if (!picture.isNull())
        g.painter.drawImage(QPoint(left, 0), picture);
    g.painter.setFont(list->font());
    g.painter.setPen(list->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // In a cell 400 wide with left at 21 the text gets 400 - 21 - 50 = 329 pixels; a cell too
    // narrow gets 0 rather than a negative width.
    const QRect textArea(left + kTextOffset, 0, std::max(0, g.width() - left - kTextOffset), g.height());
    const QString text = QFontMetrics(list->font()).elidedText(look->text, Qt::ElideRight, textArea.width());
    g.painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, text);
    return true;
}

// Returns at once in each case: a copy of the cached picture, or a null image while one is being
// made. A picture the cache has evicted is simply requested again at the next painting.
QImage DuplicateBooksManagerView::pp_picture(const RowLookRef& look)
{
    if (const QImage* cached = mPictures.object(look.get()))
        return *cached;
    // Without this mark each repaint before the picture arrives would start another job for the
    // same look.
    if (mPicturesPending.contains(look.get()))
        return QImage();
    mPicturesPending.insert(look.get());
    QPointer<DuplicateBooksManagerView> self(this);
    // Runs on the worker, so the scaling stays off the event loop. The captured look keeps its
    // address valid until delivery, and self is tested only back on the application's thread, as
    // the view may be gone by then. A null picture is delivered too, or the look would stay
    // pending for good.
    const auto deliver = [self, look](const QImage& full) {
        QImage fitted = ZNTCoreLib::zntPictureScaled(full, kPictureSide, kPictureSide);
        ThreadHandOver::invoke(qApp, [self, look, fitted] {
            if (self)
                self->pp_pictureArrived(look.get(), fitted);
        }, Qt::QueuedConnection);
    };
    const auto defaultCover = [look]() {
        return look->coverStandIn ? look->coverStandIn->imageForCover() : QImage();
    };
    // A stored book with a picture id is read through the library's readers. All others, such as
    // new books in the left list, use the cover taken in the snapshot.
    if (look->storedID > 0 && look->pictureID > 0 && mReaders) {
        mReaders->start([look, deliver, defaultCover](AppDatabase* db) {
            // A null database or an unreadable picture falls back to the default cover.
            QImage full = db ? db->imageByID(look->pictureID) : QImage();
            deliver(full.isNull() ? defaultCover() : full);
        });
    } else {
        QThreadPool::globalInstance()->start(ThreadHandOver::task([look, deliver, defaultCover] {
            // A placeholder picture (a 1 x 1 cover, say) is no cover: the
            // book's own default is drawn, as on the shelf.
            QImage full = look->cover ? ZNTCoreLib::zntPictureFromBytes(*look->cover) : QImage();
            if (!full.isNull() && ZNTCoreLib::zntPictureIsPlaceholder(full.size()))
                full = QImage();
            deliver(full.isNull() ? defaultCover() : full);
        }));
    }
    return QImage();
}

// Ends the pending state and caches a result in either case. When no picture could be made the
// kind icon is cached instead; otherwise each repaint would start the same failing job again.
void DuplicateBooksManagerView::pp_pictureArrived(const RowLook* look, const QImage& picture)
{
    mPicturesPending.remove(look);
    if (!picture.isNull())
        mPictures.insert(look, new QImage(picture), 1);
    else
        mPictures.insert(look, new QImage(pp_kindIcon(look->iconName)), 1);
    // Both lists are repainted, since the look does not tell which rows show it.
    mListDuplicates->viewport()->update();
    mListBooksStored->viewport()->update();
}

// ---- Dismissal and progress

bool DuplicateBooksManagerView::isCopying() const
{
    return mImportJob->isRunning();
}

// Ignored during an import, so Cancel cannot close the view under a running job. Otherwise what
// closes depends on the host: the view alone if it is a window itself or sits in the library
// window, else the window around it, such as the sheet.
void DuplicateBooksManagerView::pp_dismiss()
{
    if (isCopying())
        return;
    QWidget* top = window();
    if (top == this || top->inherits("LibraryViewerWind")) {
        close();                                     // the library window stays
        return;
    }
    top->close();
}

void DuplicateBooksManagerView::p_handleProgressGUI(bool show)
{
    mCopyProgress->setVisible(show);
    mCopyLabel->setVisible(show);
}

// ---- Import

void DuplicateBooksManagerView::pp_importBooksAsync()
{
    // A second press during a run must not start another.
    if (isCopying())
        return;
    QList<AppBookRef> ticked;
    // Reads the check boxes, not the selection: a row that is selected but unticked is not
    // imported.
    for (int row = 0; row < mListDuplicates->count(); ++row) {
        if (!mListDuplicates->rows()->cellCheck(row, 0))
            continue;
        const QVariant tag = mListDuplicates->rows()->rowTag(row);
        if (const auto book = Pair::isPair(tag) ? variantObject<AppBook>(tag.value<Pair>().left) : nullptr) {
            pp_look(mListDuplicates, row);           // taken now: the run changes the book
            ticked.append(book);
        }
    }
    if (ticked.isEmpty()) {
        // Rows start unticked and a click on a row only selects it: an Import
        // that would store nothing says so, and the choice stays open.
        DialogService::Alert alert;
        alert.icon = DialogService::AlertIcon::Caution;
        alert.message = libraryText(QStringLiteral("No book is ticked for import."));
        alert.explanation = libraryText(
            QStringLiteral("Tick the books to import all the same, or choose Cancel to import none of them."));
        // With no dialog service installed the alert is left out, but the import is still not
        // started.
        if (const auto dialogs = DialogService::installed())
            dialogs->showAlert(alert);
        return;
    }
    // The last ticked row first, as the library stores a list.
    std::reverse(ticked.begin(), ticked.end());
    AppImportJob::Request request;
    request.library = mSourceDB;
    // Reversed by now: ticked rows 0, 2 and 5 are passed as 5, 2, 0.
    request.books = ticked;
    request.checkDuplicates = false;                 // the person chose these books
    // Without a shell the job's own option defaults apply and no notification centre is set;
    // without preferences only the options stay at their defaults.
    if (AppShell* shell = AppShell::instance()) {
        if (shell->preferences()) {
            request.options.copyFiles = shell->preferences()->copyFiles();
            request.options.trashSources = shell->preferences()->moveToTrashAfterCopy();
        }
        request.notices = shell->notificationCenter();
    }
    request.failureMessage = libraryText(QStringLiteral("Some books could not be imported."));
    request.reporter = QStringLiteral("DuplicateBooksManagerView");
    // The progress controls appear only if the job accepted the request, since
    // pp_importBooksPostProc is what hides them again.
    if (mImportJob->start(std::move(request)))
        p_handleProgressGUI(true);
}

void DuplicateBooksManagerView::pp_importReport(const AppImportJob::Report& report)
{
    // std::visit needs a handler for each kind of report, so the empty one for Checking has to
    // stay, and a new kind will not compile until it is handled here.
    std::visit(Overloaded{
                   [](const AppImportJob::Checking&) {}, // the manager's imports are not checked
                   [&](const AppImportJob::Storing& storing) {
                       // The number replaces ^0: for 3 books the untranslated text reads
                       // "Importing Metadata for 3 books into database...".
                       mCopyLabel->setText(libraryText(QStringLiteral("Importing Metadata for ^0 books into database..."),
                                                       QString::number(storing.books)));
                   },
                   [&](const AppImportJob::BookDone& done) {
                       mCopyLabel->setText(libraryText(QStringLiteral("Copying ^0\u2026"), done.title));
                   },
               },
               report);
}

// The job has recorded and announced the books it stored and reports the
// failures after this.
void DuplicateBooksManagerView::pp_importBooksPostProc(const AppImportJob::Outcome& outcome)
{
    p_handleProgressGUI(false);
    // The ids and the run count are set before pp_dismiss, which may close the window. As
    // pp_dismiss does nothing while isCopying() is true, the closing relies on the job no longer
    // counting as running when it calls this.
    mmImportedIDs = outcome.stored;
    ++mRunsEnded;
    pp_dismiss();
}
