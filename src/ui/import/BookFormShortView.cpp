/*
 * Shows one import item for editing, or several at once with just the combo boxes open to edits,
 * and writes what the person changes straight into the items. A new set of items goes through
 * p_bookChanged(), which raises mGeneration, resets the controls, fills them and, for a single
 * item, asks for its cover and pages. Reading and decoding run on one worker thread through
 * pp_run(); a job hands back a closure that the event loop runs and that drops its result when
 * mGeneration or the item has changed. While the code itself fills controls it holds mFilling
 * above zero, which keeps the edit handlers from writing to the items.
 */
#include "ui/import/BookFormShortView.h"

#include "model/book/AppBookKinds.h"
#include "base/AppLocalizedLists.h"
#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ThreadHandOver.h"
#include "services/AppImageExport.h"
#include "services/AppSearchTerms.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTTextData.h"
#include "staging/AppImportDatabase.h"
#include "staging/ImportItemBooks.h"
#include "model/book/AppModelEnvironment.h"
#include "core/gui/ZNTGUIUtilities.h"
#include "ui/controls/FormComboBox.h"
#include "ui/controls/SQLDateInputField.h"
#include "ui/controls/SmallSystemFont.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTMenuPopup.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/BookCoreHTMLViewer.h"
#include "ui/shared/MenuItem.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QComboBox>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QTextEdit>
#include <QThreadPool>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

using L = ZNTControlLocks;

const L::Locks kLeftTop = L::left | L::top;
const L::Locks kLeftTopRight = L::left | L::top | L::right;
// The type "Electronic Book" that the e-book readers set is shown as the
// monograph's label.
constexpr QLatin1String kElectronicBook{"Electronic Book"};
// A lookup key handed to bookLabelForType(), which gives the label the type box shows; the key
// itself is not displayed.
constexpr QLatin1String kMonograph{"monogrph"};
// A picture file larger than this is not read at all.
constexpr qint64 kMaxPictureFileBytes = 256LL * 1024 * 1024;

const AppLocalizedLists& localizedLists()
{
    return AppModelEnvironment::shared()->localizedLists();
}

// Stored bytes, without reading the cover file.
QByteArray storedCover(const DBResourceForImport& item)
{
    return item.storedImage().value_or(QByteArray());
}

// A cover counts as present as soon as bytes are stored or a picture file is named. Nothing is
// opened or decoded here, so a true answer does not promise a picture that can be shown.
bool hasCover(const DBResourceForImport& item)
{
    return !storedCover(item).isEmpty() || !item.imageFile().isNull();
}

// A picture from encoded bytes, decoded under the allocation limit; the
// reader's format name goes to format.
QImage decodedPicture(const QByteArray& bytes, QByteArray* format = nullptr)
{
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    // The bytes must be set before the buffer is opened, as QBuffer refuses setData() on an open
    // buffer. The buffer also has to outlive the reader, which pulls from it during read().
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // In Qt this limit is a static setting, so it holds from here on for other readers in the
    // program too. A picture that would need more memory fails to read and comes back null, which
    // the callers treat as no picture.
    reader.setAllocationLimit(BookFormShortView::kPictureAllocationLimitMB);
    // Applies the orientation stored with the picture, such as that of a photo taken sideways, so
    // the cover stands upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (format)
        *format = reader.format().toLower();
    return picture;
}

// Gives no value for a null file, a folder, a file over the limit or one that cannot be opened. A
// file of exactly 268,435,456 bytes (256 x 1024 x 1024) is still read, one byte more is not. An
// empty file gives an empty array rather than no value; decodedPicture() then turns that into a
// null picture.
std::optional<QByteArray> fileBytes(const FolderItem& file)
{
    if (file.isNull() || !file.isFile() || file.size() > kMaxPictureFileBytes)
        return std::nullopt;
    QFile in(file.path());
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    return in.readAll();
}

// Null stays null, and the cover well takes a null picture as the sign to draw its placeholder.
QImage fitted(const QImage& picture, const QSize& frame)
{
    return picture.isNull() ? QImage() : ZNTCoreLib::zntPictureScaled(picture, frame.width(), frame.height());
}

bool clipboardHoldsPicture()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

// Leaves a box alone that already shows the text: setting a line edit's text moves the cursor to
// the end and clears the undo history even when the text is the same.
void setEditText(QComboBox* box, const QString& text)
{
    if (box->currentText() != text)
        box->setEditText(text);
}

} // namespace

// ---- What the worker answers

struct BookFormShortView::LoadResult {
    // Tells an item without pages apart from one whose record could not be read. When false,
    // pp_loadArrived() leaves the page controls and mRawBook as they are and nothing is cached;
    // when true, a null record hides the page controls.
    bool recordRead = false;                         // false: the item needed no record
    ZNTEBookLib::ZNTEBookRef record;
    qint64 images = 0;
    QImage cover;                                    // fitted; none without a cover
};

// The two members go together: a producer that fails leaves both empty, and pp_coverArrived()
// looks at bytes alone to decide whether the item changes.
struct BookFormShortView::PictureResult {
    std::optional<QByteArray> bytes;                 // what the item stores; none: no picture
    QImage cover;                                    // fitted
};

namespace {

// The cover made from a picture: PNG bytes and the fitted picture.
BookFormShortView::PictureResult pictureResult(const QImage& picture, const QSize& frame);

} // namespace

// ---- The cover well

BookFormCoverWell::BookFormCoverWell(Host& host, QWidget* parent)
    : ZNTImageWell(parent), mHost(host)
{
    hasBackColor = true;
    backColor = Qt::white;
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setFocusPolicy(Qt::NoFocus);
    const FolderItem placeholder = ZNTApplicationLib::ZNTBundledApp::shared().resource(
        QStringLiteral("dottedrect"), QStringLiteral("png"), QString());
    if (!placeholder.isNull())
        setNoImageBackdrop(QImage(placeholder.path()));
}

// Changes just the drawing. Storing a cover in the item is a separate step of the form, so a page
// can be looked at without becoming the cover.
void BookFormCoverWell::setShownPicture(const QImage& picture)
{
    mShown = picture;
    update();
}

void BookFormCoverWell::paintEvent(QPaintEvent* event)
{
    if (mShown.isNull()) {
        ZNTImageWell::paintEvent(event);             // white, the placeholder centred
        return;
    }
    // With a picture to show the base class does not paint, so its white ground does not appear
    // around the picture. The size is taken in points, not pixels, so that a high-density picture
    // is centred too: 200 x 290 points in the well of 231 x 300 start at 15, 5.
    QPainter painter(this);
    const QSize room = mShown.deviceIndependentSize().toSize();
    painter.drawImage(QPoint((width() - room.width()) / 2, (height() - room.height()) / 2), mShown);
}

// The drop is accepted before its content is looked at, so the source hears of success even when
// the data turn out to hold no picture and the cover stays as it was.
void BookFormCoverWell::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    mHost.coverDropped(event->mimeData());
}

void BookFormCoverWell::contextMenuEvent(QContextMenuEvent* event)
{
    mHost.coverMenuAsked(event->globalPos());
    event->accept();
}

void BookFormCoverWell::onOpen()
{
    ZNTImageWell::onOpen();                          // the drops are registered by now
    setFocusPolicy(Qt::NoFocus);                     // a canvas of the form takes no focus
}

// An ignored key event travels on to the parent widget, so the key still reaches the form around
// the well.
void BookFormCoverWell::keyPressEvent(QKeyEvent* event)
{
    event->ignore();                                 // the well's own copy and paste keys are not the form's
}

namespace {

// Encodes first and fits afterwards: the item stores the picture in its full size, while the frame
// limits just the copy for the well. A picture that cannot be encoded gives an empty result, so
// the well cannot show a cover that was not stored.
BookFormShortView::PictureResult pictureResult(const QImage& picture, const QSize& frame)
{
    BookFormShortView::PictureResult result;
    if (picture.isNull())
        return result;
    const QByteArray bytes = ZNTCoreLib::zntPictureEncoded(picture, "PNG");
    if (bytes.isEmpty())
        return result;
    result.bytes = bytes;
    result.cover = fitted(picture, frame);
    return result;
}

// A picture file as a cover: PNG and JPEG files keep their own bytes, other
// pictures are stored as PNG; a file that is no picture gives nothing.
BookFormShortView::PictureResult pictureFileResult(const FolderItem& file, const QSize& frame)
{
    const std::optional<QByteArray> bytes = fileBytes(file);
    if (!bytes)
        return {};
    QByteArray format;
    const QImage picture = decodedPicture(*bytes, &format);
    if (picture.isNull())
        return {};
    // The format comes from the reader, which looked at the content, so a wrong file extension
    // does not matter. A JPEG keeps its bytes and loses no quality by a second encoding; a BMP or
    // TIFF goes through pictureResult() and ends up as PNG.
    if (format != "png" && format != "jpeg" && format != "jpg")
        return pictureResult(picture, frame);
    BookFormShortView::PictureResult result;
    result.bytes = bytes;
    result.cover = fitted(picture, frame);
    return result;
}

} // namespace

// ---- The form

BookFormShortView::BookFormShortView(QWidget* parent)
    : ZNTContainerControl(parent)
{
    resize(kDesignSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    mLocks = ZNTControlLocks::of(this);
    // The order counts: pp_wire() connects controls that pp_build() creates, and connecting last
    // keeps the starting values from being reported as edits. p_bookChanged() at the end runs with
    // no items yet and puts the controls into their empty state.
    pp_build();
    pp_wire();

    mBackground = ZNTControlDrawing::formBackground();
    p_bookChanged();
}

BookFormShortView::~BookFormShortView()
{
    // Jobs still queued are skipped; one running ends on its own and its
    // answer is dropped. Nothing here waits for the worker.
    mAlive->store(false);
}

QThreadPool* BookFormShortView::pp_worker()
{
    // One thread for every form: a record is used by one thread at a time,
    // and the pool outlives a closed form's running job.
    static QPointer<QThreadPool> worker;
    // The pool is a child of the application object and dies with it. The QPointer then turns
    // null, so a later call creates a new pool instead of using the deleted one.
    if (!worker) {
        worker = new QThreadPool(QCoreApplication::instance());
        worker->setMaxThreadCount(1);
    }
    return worker;
}

QLabel* BookFormShortView::pp_label(const char* key, const QRect& frame, L::Locks locks)
{
    auto* label = new QLabel(key ? localizedText(key) : QString(), this);
    label->setGeometry(frame);
    label->setFont(smallSystemFont(label->font()));
    // The form's tile is dark: its labels are white, as on the other forms.
    label->setStyleSheet(QStringLiteral("color: #ffffff;"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    mLocks->setLocks(label, locks);
    return label;
}

QComboBox* BookFormShortView::pp_combo(const QRect& frame)
{
    QComboBox* box = newFormComboBox(this, frame);
    mLocks->setLocks(box, kLeftTopRight);
    return box;
}

// The frames are places in the form's design size; what happens to them on a resize is left to the
// locks given with each control.
void BookFormShortView::pp_build()
{
    const auto lineEdit = [this](const QRect& frame, L::Locks locks) {
        auto* field = new QLineEdit(this);
        field->setGeometry(frame);
        field->setFont(smallSystemFont(field->font()));
        mLocks->setLocks(field, locks);
        return field;
    };

    mLabelTitle = pp_label("Title", QRect(243, 7, 62, 16), kLeftTop);
    mTextTitle = lineEdit(QRect(243, 28, 302, 20), kLeftTopRight);
    mLabelAuthors = pp_label("Author(s)", QRect(243, 60, 70, 16), kLeftTop);
    mComboAuthors = pp_combo(QRect(243, 81, 302, 20));

    mTextSynopsis = new QTextEdit(this);
    mTextSynopsis->setGeometry(243, 473, 302, 54);
    mTextSynopsis->setFont(smallSystemFont(mTextSynopsis->font()));
    mTextSynopsis->setAcceptRichText(false);
    mTextSynopsis->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mTextSynopsis->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTextSynopsis->setTabChangesFocus(true);
    mLocks->setLocks(mTextSynopsis, L::left | L::top | L::right | L::bottom);
    mLabelSynopsis = pp_label("Synopsis", QRect(244, 449, 70, 16), kLeftTop);

    mComboPublisher = pp_combo(QRect(243, 133, 302, 20));
    mLabelLanguage = pp_label("Language", QRect(243, 222, 70, 16), kLeftTop);
    mComboLanguage = pp_combo(QRect(243, 243, 302, 20));
    mLabelType = pp_label("Type", QRect(243, 275, 70, 16), kLeftTop);
    mComboType = pp_combo(QRect(243, 298, 302, 20));
    mLabelGenre = pp_label("Genre", QRect(243, 334, 70, 16), kLeftTop);
    mComboGenre = pp_combo(QRect(243, 358, 302, 20));

    mSliderPages = new QSlider(Qt::Horizontal, this);
    mSliderPages->setGeometry(8, 305, 177, 23);
    // One page until a record says more. The minimum stays 1 for good, so mShownPage at 0 can
    // stand for "no page on show" without matching a slider position.
    mSliderPages->setRange(1, 1);
    mSliderPages->setValue(1);
    mSliderPages->setSingleStep(1);
    mSliderPages->setPageStep(1);
    mSliderPages->setTickPosition(QSlider::NoTicks);
    mSliderPages->setTracking(true);
    mSliderPages->hide();
    mLocks->setLocks(mSliderPages, L::left | L::top);

    mLabelPages = new QLabel(QStringLiteral("1"), this);
    mLabelPages->setGeometry(197, 303, 35, 20);
    mLabelPages->setFont(smallSystemFont(mLabelPages->font()));
    mLabelPages->setAutoFillBackground(true);        // opaque: the number stays readable over the tile
    mLabelPages->setAlignment(Qt::AlignCenter);
    mLabelPages->hide();
    mLocks->setLocks(mLabelPages, L::left | L::top);

    mBookCover = new BookFormCoverWell(*this, this);
    mBookCover->setGeometry(1, 1, 231, 300);
    mLocks->setLocks(mBookCover, L::left | L::top);

    mLabelPublisher = pp_label("Publisher", QRect(243, 113, 70, 16), kLeftTop);
    mLabelPublished = pp_label("Published (YYYY-MM-DD)", QRect(243, 168, 290, 16), kLeftTop);
    mTextPubDate = new SQLDateInputField(this);
    mTextPubDate->setGeometry(243, 190, 302, 20);
    mTextPubDate->setFont(smallSystemFont(mTextPubDate->font()));
    mLocks->setLocks(mTextPubDate, L::left | L::top | L::right);
    mLabelGenre1 = pp_label("Collection", QRect(243, 393, 174, 16), kLeftTop);
    mComboCollection = pp_combo(QRect(243, 417, 213, 20));

    mCollectionIndex = new ZNTComboTextField(this);
    mCollectionIndex->setGeometry(471, 417, 74, 22);
    mCollectionIndex->increment = 1.0;
    mCollectionIndex->setInputEnabled(false);
    // The lower limit has to include -1, the value that stands for no number; the field could not
    // be emptied otherwise.
    mCollectionIndex->setLimits(Pair(-1.0, 1000000.0));
    mCollectionIndex->noneValue = -1.0;              // no number: an empty field
    mCollectionIndex->textVal()->setFont(smallSystemFont(mCollectionIndex->textVal()->font()));
    // Its number shows from the start, as after every later reset to 0.
    mCollectionIndex->setValue(1);
    mCollectionIndex->setValue(0);
    mLocks->setLocks(mCollectionIndex, L::left | L::top);

    // The link icons mark the boxes whose value goes to every edited item.
    const FolderItem linkFile = ZNTApplicationLib::ZNTBundledApp::shared().resource(
        QStringLiteral("link"), QStringLiteral("png"), QString());
    const QPixmap link = linkFile.isNull() ? QPixmap() : QPixmap(linkFile.path());
    // Each icon ends where its box ends: 529 + 16 = 545 = 243 + 302 for the wide boxes, and 440 +
    // 16 = 456 = 243 + 213 for the narrower collection box. A box that changes its width needs its
    // icon moved as well.
    const QPoint linkPlaces[] = {{529, 60}, {529, 113}, {529, 222}, {529, 275}, {529, 330}, {440, 393}};
    for (const QPoint& at : linkPlaces) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("LinkIcon"));
        icon->setGeometry(QRect(at, QSize(16, 16)));
        icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        icon->setPixmap(link);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->hide();
        mLocks->setLocks(icon, L::left | L::top);
        mLinkIcons.append(icon);
    }

    mHTMLReport = new BookCoreHTMLViewer(this);
    mHTMLReport->setGeometry(1, 330, 231, 254);
    mHTMLReport->setRelativeTo(ZNTApplicationLib::ZNTBundledApp::shared().resource(
        QStringLiteral("bookForm"), QStringLiteral("css"), QString()));
    mLocks->setLocks(mHTMLReport, L::left | L::top | L::bottom);

    mLabelSource = pp_label("Source", QRect(244, 539, 70, 16), L::left | L::bottom);
    mTextSource = lineEdit(QRect(243, 560, 302, 20), L::left | L::right | L::bottom);

    for (QLabel* label : {mLabelTitle, mLabelAuthors, mLabelSynopsis, mLabelLanguage, mLabelType, mLabelGenre,
                          mLabelPublisher, mLabelPublished, mLabelGenre1, mLabelSource})
        label->setFocusPolicy(Qt::NoFocus);

    // The languages come from the application's own lists and are filled in once. The lists of the
    // other five boxes come from the import database in initDynamicLists().
    mComboLanguage->addItems(localizedLists().languages());

    // Tab goes by the design's order: the synopsis comes third although it
    // lies near the bottom.
    const QList<QWidget*> chain = {mTextTitle,     mComboAuthors,    mTextSynopsis,
                                   mComboPublisher, mComboLanguage,  mComboType,
                                   mComboGenre,    mSliderPages,     mTextPubDate,
                                   mComboCollection, mCollectionIndex->textVal(), mHTMLReport,
                                   mTextSource};
    // Each call puts the second widget right behind the first, so the pairs have to be linked from
    // front to back; another order would break links already made.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void BookFormShortView::pp_wire()
{
    connect(mTextTitle, &QLineEdit::textChanged, this, [this] { pp_titleChanged(); });
    connect(mTextSource, &QLineEdit::textChanged, this, [this] { pp_sourceChanged(); });
    connect(mTextSynopsis, &QTextEdit::textChanged, this, [this] { pp_synopsisChanged(); });
    mTextPubDate->dateChangeHandler = [this] { pp_dateChanged(); };
    mCollectionIndex->valueChangedHandler = [this] { pp_collectionIndexChanged(); };
    // The six boxes share one handler, which tells them apart by pointer. This signal comes for
    // typed text as well as for a picked entry, and also when code changes the text, which is why
    // filling has to be marked with mFilling.
    for (QComboBox* box : {mComboAuthors, mComboPublisher, mComboLanguage, mComboType, mComboGenre, mComboCollection})
        connect(box, &QComboBox::editTextChanged, this, [this, box] { p_comboValueChanged(box); });
    connect(mSliderPages, &QSlider::valueChanged, this, [this](int value) { pp_sliderChanged(value); });
}

void BookFormShortView::coverMenuAsked(const QPoint& globalPos)
{
    // The menu lives on the stack and owns its actions, submenus included, so the chosen action
    // has to be dealt with before this method returns.
    QMenu menu(this);
    buildCoverMenu(&menu);
    if (!menu.actions().isEmpty())
        coverMenuAction(ZNTMenuPopup::popUp(&menu, globalPos));
}

void BookFormShortView::paintEvent(QPaintEvent*)
{
    if (mBackground.isNull())
        return;                                      // no picture: the owner shows through
    QPainter painter(this);
    ZNTGUIUtilities::GraphicsContext g{painter, size()};
    ZNTGUIUtilities::fillBackground(g, mBackground, ZNTGUIUtilities::fillingMode::tile);
}

// Asked on the event loop's thread before a job starts and passed along by value, because a worker
// may not read a widget's size.
QSize BookFormShortView::pp_coverFrame() const
{
    return mBookCover->size() - QSize(kCoverInset, kCoverInset);
}

// ---- Showing items

void BookFormShortView::initDynamicLists(AppImportDatabase* database)
{
    if (!database || !database->isValid())
        return;
    // Clearing and refilling a box changes its text. Without the guard p_comboValueChanged() would
    // take that for an edit and write, for example, an empty collection into the items on show.
    ++mFilling;
    const std::pair<QComboBox*, QStringList> lists[] = {
        {mComboAuthors, database->listOfAuthors()},  {mComboPublisher, database->listOfPublishers()},
        {mComboType, database->listOfBookTypes()},   {mComboGenre, database->listOfCategories()},
        {mComboCollection, database->listOfCollection()}};
    for (const auto& [box, values] : lists) {
        // The text on show is put back after the refill even when the new list does not contain
        // it, as it belongs to the item and not to the list.
        const QString shown = box->currentText();
        box->clear();
        box->addItems(values);
        box->setEditText(shown);
    }
    --mFilling;
}

// Null entries are dropped, so the rest of the form can use the items in mBookData without
// checking them. Each kept item enters edit mode before it is shown; setBook() shows an item
// without that step.
void BookFormShortView::edit(const QList<DBResourceForImportRef>& items)
{
    QList<DBResourceForImportRef> kept;
    for (const DBResourceForImportRef& item : items) {
        if (!item)
            continue;
        item->enterEditMode();
        kept.append(item);
    }
    mBookData = kept;
    p_bookChanged();
}

void BookFormShortView::setBook(const DBResourceForImportRef& item)
{
    mBookData.clear();
    if (item)
        mBookData.append(item);
    p_bookChanged();
}

void BookFormShortView::p_setControlsForDataSet()
{
    const bool single = pp_singleItem();
    const bool any = !mBookData.isEmpty();
    // A counter rather than a flag, so that one filling step may run inside another without ending
    // the silence too early. Each raise needs its matching drop on the way out.
    ++mFilling;
    for (QLineEdit* field : {mTextTitle, mTextSource, static_cast<QLineEdit*>(mTextPubDate)}) {
        // The fields for one item are emptied here only when there is no single item; with one,
        // pp_fillSingle() overwrites them right afterwards.
        field->setEnabled(single);
        if (!single)
            field->clear();
    }
    mTextSynopsis->setEnabled(single);
    if (!single) {
        mTextSynopsis->clear();
        mTextSynopsis->setAcceptRichText(false);
        mSynopsisStyled = false;
    }
    mCollectionIndex->setEnabled(single);
    if (!single)
        mCollectionIndex->setValue(0);
    mBookCover->setEnabled(single);
    // The previous item's cover and page go at once, and the well shows its placeholder until the
    // worker answers. Otherwise a slow load would leave another book's cover beside the new title.
    mBookCover->setShownPicture(QImage());
    mShownPage = 0;
    mShownPageBytes.reset();
    // The page picker shows once the item's record says it has pages.
    mSliderPages->hide();
    mSliderPages->setMaximum(1);
    mLabelPages->setVisible(mSliderPages->isVisibleTo(this));
    for (QComboBox* box : {mComboAuthors, mComboCollection, mComboGenre, mComboLanguage, mComboPublisher, mComboType}) {
        box->setEnabled(any);
        if (!single)
            setEditText(box, QString());
    }
    for (QLabel* icon : std::as_const(mLinkIcons))
        icon->setVisible(isComboMode());
    --mFilling;
}

void BookFormShortView::p_bookChanged()
{
    // Raised before anything else, so that answers still on their way count as stale. Say item A
    // is shown as generation 4, B as 5 and A again as 6: the first answer for A carries 4 and is
    // dropped, although the item on show is A once more. Comparing items alone would let it
    // through.
    ++mGeneration;
    p_setControlsForDataSet();
    if (const DBResourceForImportRef first = book()) {
        ++mFilling;
        const QString type = first->type();
        // This box is filled for several items too, with the type of the first one, while the
        // others stay empty. The label replaces the type on screen only: mFilling is raised, so
        // the item keeps its stored type until the person changes the box.
        setEditText(mComboType, type.compare(kElectronicBook, Qt::CaseInsensitive) == 0
                                    ? localizedLists().bookLabelForType(QString(kMonograph))
                                    : type);
        if (pp_singleItem())
            pp_fillSingle(*first);
        --mFilling;
        // Requested after the text is in place, so the fields can be read and edited while cover
        // and pages are still loading.
        if (pp_singleItem())
            pp_requestLoad(first);
    }
    mHTMLReport->displayReport(mBookData);
}

// Expects mFilling to be raised by the caller; otherwise each line here would write the shown text
// back into the item. Some values change form on the way: authors are joined with semicolons and
// the language code becomes a long name. p_comboValueChanged() does the reverse for an edit.
void BookFormShortView::pp_fillSingle(const DBResourceForImport& item)
{
    mTextTitle->setText(item.title());
    mTextSource->setText(item.source());
    setEditText(mComboGenre, item.genre());
    setEditText(mComboPublisher, item.publisher());
    const QString language = item.language();
    setEditText(mComboLanguage, language.isEmpty() ? QString() : localizedLists().longLanguageName(language));
    setEditText(mComboAuthors, item.authors().join(QLatin1Char(';')));
    setEditText(mComboCollection, item.ownerCollection());
    // An undated item shows an empty field (a made-up date would be taken
    // for the item's own); partial dates show as stored.
    const auto date = item.pubblicationDate();
    mTextPubDate->setText(date ? date->text() : QString());
    pp_fillSynopsis(item.synopsis());
    mCollectionIndex->setInputEnabled(true);
    mCollectionIndex->setValue(double(item.indexInCollection()));
}

void BookFormShortView::pp_fillSynopsis(const QString& synopsis)
{
    const ZNTTextData text(synopsis);
    // Remembers how the text came in, since pp_synopsisChanged() stores it back in the same form.
    // A plain synopsis takes no rich text from the clipboard either, so no styling shows that
    // would be lost on storing.
    mSynopsisStyled = text.isRTF();
    mTextSynopsis->setAcceptRichText(mSynopsisStyled);
    if (mSynopsisStyled) {
        mTextSynopsis->clear();
        text.addToTextDocument(mTextSynopsis->document(), true, false);
    } else {
        mTextSynopsis->setPlainText(synopsis);
    }
}

// ---- The worker

void BookFormShortView::pp_run(std::function<std::function<void()>()> job)
{
    // Counted on the event loop's thread, here and in pp_jobDone(), so a plain number is enough.
    // The job runs on the worker and must work with captured values only; the closure it returns
    // runs on the event loop's thread and may use the form.
    ++mPendingJobs;
    QPointer<BookFormShortView> self(this);
    QThreadPool* worker = pp_worker();
    // The worker looks at the shared flag and not at self, because a QPointer may be checked only
    // on the thread where the widget is deleted. Its copy of mAlive keeps the flag in existence
    // after the form is gone.
    worker->start([self, alive = mAlive, worker, job = std::move(job)] {
        if (!alive->load())
            return;                                  // the form is gone
        std::function<void()> apply = job();
        // The pool lives on the event loop's thread until the application ends.
        ThreadHandOver::invoke(worker, [self, apply = std::move(apply)] {
            // The form may have been closed while the job ran or its answer waited in the queue.
            // The check stands before apply() because the closures capture the form as a bare
            // pointer.
            if (!self)
                return;
            if (apply)
                apply();
            // Comes after apply(), so workFinished() is sent when the last answer is already on
            // show, and also for an answer that was dropped as stale.
            self->pp_jobDone();
        }, Qt::QueuedConnection);
    });
}

void BookFormShortView::pp_jobDone()
{
    if (--mPendingJobs == 0)
        Q_EMIT workFinished();
}

ZNTEBookLib::ZNTEBookRef BookFormShortView::pp_cachedRecord(const DBResourceForImport* item) const
{
    // Entries hold their items weakly: the cache keeps no item alive, and an entry whose item is
    // gone does not match the one asked for.
    for (const CachedRecord& entry : mRecords) {
        if (entry.item.lock().get() == item)
            return entry.record;
    }
    return nullptr;
}

void BookFormShortView::pp_cacheRecord(const DBResourceForImportRef& item, const ZNTEBookLib::ZNTEBookRef& record)
{
    // Removes entries of vanished items and the item's former entry, so an item has at most one
    // entry and a renewed one moves to the end. The trimming below takes from the front and so
    // drops the record stored longest ago. A null record ends here, which means the file is tried
    // again the next time the item is shown.
    mRecords.removeIf([&item](const CachedRecord& entry) {
        const auto held = entry.item.lock();
        return !held || held == item;
    });
    if (!record)
        return;
    mRecords.append({item, record, mRawBookImages});
    while (mRecords.size() > kCachedRecords)
        mRecords.removeFirst();
}

void BookFormShortView::pp_requestLoad(const DBResourceForImportRef& item)
{
    const quint64 generation = mGeneration;
    // An item that is already loaded and has no images needs no record, which spares opening its
    // file. One that is not loaded yet has to be read to learn its number of pages.
    const bool needRecord = !item->loaded() || item->imagesCount() > 0;
    const ZNTEBookLib::ZNTEBookRef cached = needRecord ? pp_cachedRecord(item.get()) : nullptr;
    // What the job needs from the item is gathered here, on the event loop's thread. The file is
    // asked for only when a record is needed and the cache has none.
    const FolderItem file = needRecord && !cached ? item->file() : FolderItem();
    const QByteArray stored = storedCover(*item);
    const FolderItem coverFile = stored.isEmpty() ? item->imageFile() : FolderItem();
    const QSize frame = pp_coverFrame();
    pp_run([this, item, generation, needRecord, cached, file, stored, coverFile, frame]() -> std::function<void()> {
        LoadResult result;
        result.recordRead = needRecord;
        if (needRecord) {
            result.record = cached;
            // A file that gives no book leaves the record null; images is then 0 and the page
            // controls stay hidden. The cover below is worked out all the same.
            if (!result.record && !file.isNull()) {
                if (const AppBookRef read = AppBookKinds::bookForFile(file, true))
                    result.record = read->book();
            }
            result.images = result.record ? result.record->numberOfImages() : 0;
        }
        // Stored bytes win over the picture file, which is opened here on the worker only when
        // there are none.
        const std::optional<QByteArray> cover = stored.isEmpty() ? fileBytes(coverFile) : std::optional(stored);
        if (cover)
            result.cover = fitted(decodedPicture(*cover), frame);
        return [this, item, generation, result] {
            // A stale answer is dropped as a whole: its record is not cached either and will be
            // read again when the item comes back.
            if (generation != mGeneration || book() != item || !pp_singleItem())
                return;                              // another item is on show
            // Has to run before pp_cacheRecord(), which takes the number of images from
            // mRawBookImages, set in this call.
            pp_loadArrived(result);
            if (result.recordRead)
                pp_cacheRecord(item, result.record);
        };
    });
}

void BookFormShortView::pp_loadArrived(const LoadResult& result)
{
    ++mFilling;
    if (result.recordRead) {
        mRawBook = result.record;
        mRawBookImages = result.images;
        const bool pages = mRawBook && mRawBookImages >= 1;
        if (pages) {
            // The count is 64 bits wide and the slider takes an int, so a larger count is cut to
            // the greatest int. A record with 12 images gives the positions 1 to 12. mFilling
            // keeps these settings from requesting page 1, which would replace the cover.
            mSliderPages->setMaximum(int(qMin<qint64>(mRawBookImages, std::numeric_limits<int>::max())));
            mSliderPages->setValue(1);
            mLabelPages->setText(QStringLiteral("1"));
        }
        mSliderPages->setVisible(pages);
        mLabelPages->setVisible(pages);
    }
    --mFilling;
    pp_showItemCover(result.cover);
}

void BookFormShortView::pp_showItemCover(const QImage& cover)
{
    // Forgets the page on show, although the slider keeps its position. Taking that page as the
    // cover afterwards reads it from the record again.
    mShownPage = 0;
    mShownPageBytes.reset();
    mBookCover->setShownPicture(cover);
}

// Fetches one page from the record on the worker, either to look at or to store as the cover. The
// slider's position goes to the record unchanged, so pages count from 1.
void BookFormShortView::pp_requestPage(int page, bool takeAsCover)
{
    const DBResourceForImportRef item = book();
    if (!item || !mRawBook)
        return;
    const quint64 generation = mGeneration;
    const ZNTEBookLib::ZNTEBookRef record = mRawBook;
    const QSize frame = pp_coverFrame();
    pp_run([this, item, generation, record, page, takeAsCover, frame]() -> std::function<void()> {
        const std::optional<QByteArray> bytes = record->image(page);
        const QImage shown = bytes ? fitted(decodedPicture(*bytes), frame) : QImage();
        return [this, item, generation, page, takeAsCover, bytes, shown] {
            if (generation != mGeneration || book() != item || !pp_singleItem())
                return;
            if (takeAsCover) {
                // Both checks are needed: the record may have no such page, or its bytes may not
                // decode. In either case the item keeps the cover it has.
                if (!bytes || shown.isNull())
                    return;                          // no such page: the cover stays
                item->setImage(bytes);
                pp_showItemCover(shown);
                return;
            }
            // Dragging the slider asks for a page at each step and the answers arrive one after
            // another. If the thumb went from 3 to 7, the answers for 3 to 6 are dropped here and
            // only that for 7 is drawn.
            if (mSliderPages->value() != page)
                return;                              // the thumb has moved on
            mShownPage = page;
            // Kept in the original encoding, so that making this page the cover stores the book's
            // own bytes without reading the record a second time.
            mShownPageBytes = bytes;
            mBookCover->setShownPicture(shown);
        };
    });
}

void BookFormShortView::pp_requestCover(std::function<PictureResult()> produce)
{
    const DBResourceForImportRef item = book();
    if (!item || !pp_singleItem())
        return;
    const quint64 generation = mGeneration;
    // The producer runs on the worker, so it may use only what it captured. The item is captured
    // as well, and the answer goes to it only if it is still the one on show.
    pp_run([this, item, generation, produce = std::move(produce)]() -> std::function<void()> {
        const PictureResult result = produce();
        return [this, item, generation, result] { pp_coverArrived(item, generation, result); };
    });
}

void BookFormShortView::pp_coverArrived(const DBResourceForImportRef& item, quint64 generation,
                                        const PictureResult& result)
{
    // The single-item check matters apart from the others: with several items the cover well is
    // switched off, and a late picture must not land in the first of them.
    if (generation != mGeneration || book() != item || !pp_singleItem())
        return;
    if (!result.bytes)
        return;                                      // no picture: nothing changes
    item->setImage(result.bytes);
    pp_showItemCover(result.cover);
}

// ---- The cover well's drops and menu

void BookFormShortView::coverDropped(const QMimeData* data)
{
    if (!data)
        return;
    const QSize frame = pp_coverFrame();
    if (data->hasImage()) {
        // The picture is taken out here and not in the job, because the drop's data are valid only
        // while the event is handled. When it comes out null, the method goes on to the dropped
        // files, of which just the first counts, and only if it is local.
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull()) {
            pp_requestCover([picture, frame] { return pictureResult(picture, frame); });
            return;
        }
    }
    const QList<QUrl> urls = data->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        const FolderItem file(urls.first().toLocalFile());
        pp_requestCover([file, frame] { return pictureFileResult(file, frame); });
    }
}

void BookFormShortView::buildCoverMenu(QMenu* menu)
{
    // Each entry carries its command as a string that coverMenuAction() compares, so the shown
    // text can be translated freely. A tag changed here has to be changed there too.
    const auto add = [menu](const char* key, const char* tag) {
        QAction* action = menu->addAction(localizedText(key));
        action->setData(QString::fromLatin1(tag));
    };
    add("Use Default Cover", "defaultcover");
    // Pages of the record of the item on show only: a record kept from an
    // item shown before is another book's.
    if (mRawBook && mRawBookImages >= 1 && mSliderPages->isVisibleTo(this)) {
        add("Use As Cover ", "usepage");
        menu->addSeparator();
    }
    add("Browse\u2026", "browse");
    if (clipboardHoldsPicture())
        add("Paste", "paste");
    const DBResourceForImportRef item = book();
    if (item && hasCover(*item)) {
        menu->addSeparator();
        const MenuItemRef exports = AppMenuResources::menuExportPicture(QString(), false);
        QMenu* submenu = menu->addMenu(exports->plainText());
        for (const MenuItemRef& entry : exports->children()) {
            // Export entries bring their own tag. A pair whose left side is "export" is how
            // coverMenuAction() tells them from the plain commands; the right side goes to the
            // export.
            QAction* action = submenu->addAction(entry->plainText());
            action->setData(entry->tag);
        }
    }
}

void BookFormShortView::coverMenuAction(QAction* chosen)
{
    const DBResourceForImportRef item = book();
    // The action is null when the menu closes without a choice.
    if (!chosen || !item || !pp_singleItem())
        return;
    const QVariant tag = chosen->data();
    if (Pair::isPair(tag)) {
        const Pair pair = tag.value<Pair>();
        if (pair.left.toString().compare(QLatin1String("export"), Qt::CaseInsensitive) == 0)
            AppImageExport::bookImageExport(objectVariant(item), pair.right.toString(), window());
        return;
    }
    const QString command = tag.toString();
    const QSize frame = pp_coverFrame();
    if (command == QLatin1String("defaultcover")) {
        // The book is made from the item here, before the job starts, so the worker draws the
        // default cover without touching the import item.
        const AppBookRef asBook = ImportItemBooks::toAppBook(*item);
        pp_requestCover([asBook, frame] { return pictureResult(AppBook::bookCoverDefault(asBook.get()), frame); });
    } else if (command == QLatin1String("usepage")) {
        const int page = mSliderPages->value();
        // The shortcut holds only when the page on show is the one the slider stands at and its
        // bytes are here. If the thumb has just moved from 3 to 5 and page 5 has not arrived yet,
        // mShownPage is still 3 and the page is fetched first.
        if (mShownPage == page && mShownPageBytes) {
            item->setImage(mShownPageBytes);
            pp_showItemCover(mBookCover->shownPicture());
        } else {
            pp_requestPage(page, true);
        }
    } else if (command == QLatin1String("browse")) {
        // The MIME types are joined with semicolons into the single filter string the dialog
        // takes. The file itself is read and decoded on the worker.
        const QStringList filter = {QStringLiteral("image/tiff"), QStringLiteral("image/x-bmp"),
                                    QStringLiteral("image/jpeg"), QStringLiteral("image/png")};
        const QList<FolderItem> files = ZNTApplicationLib::ZNTBundledApp::shared().localizedDialogChooseFile(
            QStringLiteral("Choose a picture to use as cover for this book"), QString(), filter.join(QLatin1Char(';')),
            false, window());
        if (files.isEmpty() || files.first().isNull())
            return;                                  // cancelled: nothing changes
        const FolderItem file = files.first();
        pp_requestCover([file, frame] { return pictureFileResult(file, frame); });
    } else if (command == QLatin1String("paste")) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // Taken from the clipboard at once, because the clipboard may change before the worker
        // gets to the job.
        const QImage picture = data && data->hasImage() ? qvariant_cast<QImage>(data->imageData()) : QImage();
        if (!picture.isNull())
            pp_requestCover([picture, frame] { return pictureResult(picture, frame); });
    } else {
        // Any other entry shows the item's cover again.
        pp_requestLoad(item);
    }
}

// ---- Edits

void BookFormShortView::pp_titleChanged()
{
    if (mFilling || !mTextTitle->isEnabled() || !pp_singleItem())
        return;
    const DBResourceForImportRef item = book();
    item->setTitle(mTextTitle->text().trimmed());
    // The sort title follows each change of the title and is made from the title just stored,
    // trimmed, together with the item's language.
    item->setSort(AppBook::adjustTitleForSort(item->title(), item->language()));
}

void BookFormShortView::pp_sourceChanged()
{
    if (mFilling || !mTextSource->isEnabled() || !pp_singleItem())
        return;
    book()->setSource(mTextSource->text().trimmed());
}

void BookFormShortView::pp_synopsisChanged()
{
    if (mFilling || !mTextSynopsis->isEnabled() || !pp_singleItem())
        return;
    // A styled synopsis keeps its styling: it is stored as RTF again.
    book()->setSynopsis(mSynopsisStyled ? ZNTTextData(mTextSynopsis->document()).text()
                                        : mTextSynopsis->toPlainText());
}

void BookFormShortView::pp_dateChanged()
{
    if (mFilling || !mTextPubDate->isEnabled() || !pp_singleItem())
        return;
    // When the field gives no date, for instance halfway through typing, the item keeps the one it
    // has.
    if (const auto date = mTextPubDate->currentDate())
        book()->setPubblicationDate(date);
}

void BookFormShortView::pp_collectionIndexChanged()
{
    // One item only: in combo mode the field stands at -1 for show, and no
    // item's number follows it.
    if (mFilling || !pp_singleItem())
        return;
    book()->setIndexInCollection(mCollectionIndex->value());
}

void BookFormShortView::p_comboValueChanged(QComboBox* box)
{
    if (mFilling || mBookData.isEmpty())
        return;
    // Trimmed for storing only; the box keeps what was typed, so a space between two words does
    // not vanish while the person is still typing.
    const QString value = box->currentText().trimmed();
    if (box == mComboAuthors) {
        const QStringList names = AppSearchTerms::multiValuesStringToArray(value);
        if (names.isEmpty())
            return;                                  // an empty box never clears the authors
        for (const DBResourceForImportRef& item : std::as_const(mBookData))
            item->setAuthors(names);
    } else if (box == mComboCollection) {
        // Take a single item with number 3. Another collection name shows 3 again; emptying the
        // box sets the field to -1, and pp_collectionIndexChanged() writes -1 into the item. A
        // name typed after that finds -1 and the number field stays empty. With several items the
        // field is switched off and set to -1 without touching their numbers.
        const bool numbered = !value.isEmpty() && !isComboMode();
        mCollectionIndex->setEnabled(numbered);
        mCollectionIndex->setInputEnabled(numbered);
        for (const DBResourceForImportRef& item : std::as_const(mBookData))
            item->setOwnerCollection(value);
        // With one item an emptied collection takes the number -1 with it
        // (through the field's change); a named one keeps the item's number.
        mCollectionIndex->setValue(numbered ? double(book()->indexInCollection()) : -1.0);
    } else if (box == mComboGenre) {
        for (const DBResourceForImportRef& item : std::as_const(mBookData))
            item->setGenre(value);
    } else if (box == mComboPublisher) {
        for (const DBResourceForImportRef& item : std::as_const(mBookData))
            item->setPublisher(value);
    } else if (box == mComboType) {
        for (const DBResourceForImportRef& item : std::as_const(mBookData))
            item->setType(value);
    } else if (box == mComboLanguage) {
        // Items store the short code while the box shows the long name, the reverse of what
        // pp_fillSingle() does. It is worked out once, as the items all get the same one.
        const QString code = localizedLists().abbreviatedLanguageName(value);
        for (const DBResourceForImportRef& item : std::as_const(mBookData))
            item->setLanguage(code);
    }
}

void BookFormShortView::pp_sliderChanged(int value)
{
    // isVisibleTo() asks whether the slider itself is hidden, not whether the form is on screen. A
    // hidden slider means the item has no pages, and mRawBook may then still be the record of an
    // item shown before.
    if (mFilling || !mSliderPages->isVisibleTo(this))
        return;
    // The number follows the thumb at once, while the picture comes when the worker has decoded
    // it.
    mLabelPages->setText(QString::number(value));
    pp_requestPage(value, false);
}
