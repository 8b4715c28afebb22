// BookCollectionView: building the form, showing collections, the lists.
#include "ui/forms/BookCollectionView.h"

#include "base/AppFileTypes.h"
#include "base/AppLocalizedLists.h"
#include "base/FileType.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/gui/PictureUtilities.h"
#include "model/book/AppModelEnvironment.h"
#include "core/gui/OptionKey.h"
#include "platform/gui/ZNTCoreList.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/FormComboBox.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SmallSystemFont.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTComboTextField.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/forms/FormControls.h"
#include "services/AppSearchTerms.h"
#include "services/AppWebSearch.h"
#include "ui/forms/LabelLocation.h"
#include "ui/forms/LocationEditView.h"
#include "ui/forms/NoteEditView.h"
#include "ui/forms/TextEditorView.h"
#include "ui/shared/AppMenuResources.h"
#include "ui/shared/AppRemoteMDSearchTimer.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/MenuItem.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTextEdit>
#include <algorithm>

// Named: the unity build puts this file beside the other forms'.
namespace collectionview {

using L = ZNTControlLocks;

// The masks are plain ints: the setLocks calls wrap them in ZNTControlLocks::Locks, while helpers
// such as pp_caption take them as they are.
constexpr int kLT = L::left | L::top;
constexpr int kLTR = L::left | L::top | L::right;
constexpr int kTR = L::top | L::right;
constexpr int kLB = L::left | L::bottom;
constexpr int kLTB = L::left | L::top | L::bottom;
constexpr int kAll = L::left | L::top | L::right | L::bottom;

// Prefers the running shell's lists and falls back on the shared model environment, so the form
// also gets labels when there is no shell or the shell has no lists yet.
const AppLocalizedLists& lists()
{
    if (AppShell* shell = AppShell::instance(); shell && shell->localizedLists())
        return *shell->localizedLists();
    return AppModelEnvironment::shared()->localizedLists();
}

// The index goes to -1 first, because changing it rewrites the edit field of an editable box; the
// text must therefore be set last. With no row selected, the box can show a stored value that has
// no row of its own.
void setBoxText(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace collectionview

namespace cfv = collectionview;

// Builds an empty form; a collection is shown once editCollections or setCurrentCollection is
// called. The books are kept for the commit, where p_doUpdate passes their ids to the store call.
BookCollectionView::BookCollectionView(const AppDatabaseRef& library, const QList<AppBookRef>& books, QWidget* parent)
    : RecordFormView(library, kDesignSize, parent)
{
    setObjectName(QStringLiteral("BookCollectionView"));
    // Without a library the books are dropped and mBooksForCollection stays as it was constructed.
    if (library)
        mBooksForCollection = books;
    // The order matters: pp_wire and pp_setTabOrder dereference controls that pp_build creates,
    // and p_initLists refills the two combo boxes made there.
    pp_build();
    pp_wire();
    pp_setTabOrder();
    p_initLists();
}

BookCollectionView::~BookCollectionView() = default;

// ---- Building

void BookCollectionView::pp_build()
{
    // Created in the design's order, which is also the stacking order.
    mTopHeaderView1 = new TopHeaderView(this);
    mTopHeaderView1->setGeometry(0, 0, 916, 46);
    locks()->setLocks(mTopHeaderView1, ZNTControlLocks::Locks(cfv::kLTR));
    // Children of the header are placed relative to it, so their locks go to the header's own lock
    // object and not to the form's.
    ZNTControlLocks* header = ZNTControlLocks::of(mTopHeaderView1);

    mLabelForm = new QLabel(localizedText("Collection Form"), mTopHeaderView1);
    mLabelForm->setGeometry(49, 14, 371, 20);
    mLabelForm->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mLabelForm->setFocusPolicy(Qt::NoFocus);
    header->setLocks(mLabelForm, ZNTControlLocks::Locks(cfv::kLT));

    mProgressSearch = new ZNTProgressWheel(mTopHeaderView1);
    mProgressSearch->setGeometry(761, 6, 40, 32);
    mProgressSearch->hide();
    header->setLocks(mProgressSearch, ZNTControlLocks::Locks(cfv::kTR));

    mZNTButtonOptions = pp_headerButton(mTopHeaderView1, QRect(809, 6, 40, 32), cfv::kTR, "tb_options", nullptr);
    mZNTButtonOptions->setStyle(ZNTButtonIconView::kStyleMenuBelow);
    mZNTButtonImport = pp_headerButton(mTopHeaderView1, QRect(854, 6, 27, 33), cfv::kTR, "form_commit-N", "form_commit-P");
    mZNTButtonClose = pp_headerButton(mTopHeaderView1, QRect(885, 6, 25, 33), cfv::kTR, "form_cancel-N", "form_cancel-P");

    mBookRating = new ZNTComboTextField(this);
    mBookRating->setGeometry(547, 79, 80, 20);
    // Steps of 0.5 between 0 and 5 give eleven stops: 0, 0.5, 1 and so on up to 5.
    mBookRating->increment = 0.5;
    mBookRating->setLimits(Pair(0.0, 5.0));
    mBookRating->setInputEnabled(false);
    mBookRating->textVal()->setFont(smallSystemFont(mBookRating->textVal()->font()));
    mBookRating->setValue(1);                        // the field shows its number from the start
    mBookRating->setValue(0);
    locks()->setLocks(mBookRating, ZNTControlLocks::Locks(cfv::kLT));

    mLabelTitle = pp_caption("Title", QRect(214, 58, 62, 16), cfv::kLT);
    mLabelRating = pp_caption("Rating", QRect(547, 58, 81, 16), cfv::kLT);

    // The link icons mark, in combined mode, the fields every collection takes.
    const QPixmap link = QPixmap::fromImage(formPicture("link", "png"));
    // Takes the position in form coordinates and turns it into the parent's by subtracting the
    // parent's origin; with the form itself as parent nothing is subtracted. The icon lets mouse
    // events through to what lies below. p_collectionChanged calls setVisible on the whole
    // mLinkIcons array without a null check, so each index must be filled here.
    const auto linkIcon = [&](int index, const QPoint& at, QWidget* parent) {
        auto* icon = new QLabel(parent);
        icon->setObjectName(QStringLiteral("LinkIcon"));
        icon->setProperty("index", index);
        icon->setGeometry(QRect(at - parent->mapTo(this, QPoint(0, 0)), QSize(16, 16)));
        icon->setPixmap(link);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->hide();
        ZNTControlLocks::of(parent)->setLocks(icon, ZNTControlLocks::Locks(cfv::kLT));
        mLinkIcons[index] = icon;
    };
    // The rating caption starts at (547, 58), so the form position (611, 58) becomes (64, 0)
    // inside the caption. The caption must already have its place when this runs.
    linkIcon(0, {611, 58}, mLabelRating);

    mLabelTitleSort = pp_caption("Title Sort", QRect(214, 108, 172, 16), cfv::kLT);
    mTextTitle = pp_textField(QRect(214, 79, 321, 20), cfv::kLT);
    mTextTitleSort = pp_textField(QRect(214, 131, 413, 20), cfv::kLT);

    mHeaderIcon = new QLabel(this);
    mHeaderIcon->setGeometry(5, 7, 32, 32);
    mHeaderIcon->setAlignment(Qt::AlignCenter);
    mHeaderIcon->setFocusPolicy(Qt::NoFocus);
    mHeaderIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    locks()->setLocks(mHeaderIcon, ZNTControlLocks::Locks(cfv::kLT));

    // Qt selects the first row when items are added to an empty box, so the text is blanked
    // afterwards; otherwise the form would open with a value nobody chose.
    const auto combo = [&](const QRect& frame, const QStringList& labels) {
        QComboBox* box = newFormComboBox(this, frame);
        box->addItems(labels);
        cfv::setBoxText(box, QString());
        locks()->setLocks(box, ZNTControlLocks::Locks(cfv::kLT));
        return box;
    };
    // These rows are the localized labels alone. p_initLists replaces them once the library's own
    // values have been read.
    mComboAccrualPolicy = combo(QRect(214, 184, 202, 20), cfv::lists().accrualPolicies());
    mLabelAccrualPolicy = pp_caption("Status", QRect(214, 163, 88, 16), cfv::kLT);
    linkIcon(1, {400, 163}, this);
    mComboAccrualPeriodicity = combo(QRect(428, 184, 199, 20), cfv::lists().accrualPeriodicities());
    mLabelAccrualPeriodicity = pp_caption("Periodicity", QRect(435, 163, 148, 16), cfv::kLT);
    linkIcon(2, {611, 163}, this);

    // Despite its name, this caption reads "Notes" and stands above the notes list.
    mLabelKeywords = pp_caption("Notes", QRect(214, 277, 77, 16), cfv::kLT);
    mLabelSynopsis = pp_caption("Description", QRect(639, 58, 168, 16), cfv::kLT);

    mListNotes = new ZNTCoreList(this);
    mListNotes->setFrame(QRect(214, 298, 413, 227));
    mListNotes->setHeaderHidden(true);
    mListNotes->setSelectionType(ZNTCoreList::SelectionType::single);
    mListNotes->setFont(smallSystemFont(mListNotes->font()));
    mListNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mListNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt starts no editing by itself here; pp_editNote opens the cell editor by an explicit call.
    mListNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mListNotes->rows()->setColumnCount(1);
    locks()->setLocks(mListNotes, ZNTControlLocks::Locks(cfv::kLTB));

    // Created without a text and then given the literal "ISSN", which this method does not pass
    // through localizedText.
    mLabelIdentifierISSN = pp_caption(nullptr, QRect(214, 216, 31, 16), cfv::kLT);
    mLabelIdentifierISSN->setText(QStringLiteral("ISSN"));
    mTextIdentifier = pp_textField(QRect(214, 238, 413, 20), cfv::kLT);

    mNetworkIcon = new QLabel(this);
    mNetworkIcon->setGeometry(214, 540, 24, 24);
    mNetworkIcon->setFocusPolicy(Qt::NoFocus);
    const QImage globe = formPicture("network", "png");
    // A picture that can't be loaded leaves the label empty instead of scaling a null image.
    if (!globe.isNull())
        mNetworkIcon->setPixmap(QPixmap::fromImage(ZNTCoreLib::zntPictureScaled(globe, 24, 24)));
    locks()->setLocks(mNetworkIcon, ZNTControlLocks::Locks(cfv::kLB));

    // In both pairs segment 0 adds or edits and segment 1 removes; pp_wire relies on these
    // numbers, and the enabling code switches segment 1. The notes pair is locked to the top like
    // the list's upper edge, the location pair to the bottom like the web page label.
    mBtnNotes = pp_addRemoveSegments(QRect(576, 270, 48, 18), cfv::kLT);
    mBtnLocation = pp_addRemoveSegments(QRect(576, 540, 48, 18), cfv::kLB);

    mTextSynopsis = new TextEditorView(this);
    mTextSynopsis->setGeometry(639, 79, 273, 482);
    locks()->setLocks(mTextSynopsis, ZNTControlLocks::Locks(cfv::kAll));

    mCollectionCover = new BookCoverWell(this);
    mCollectionCover->setGeometry(2, 58, 200, 320);
    mCollectionCover->readOnly = false;
    mCollectionCover->backColor = Qt::white;
    mCollectionCover->hasBackColor = true;
    const QImage dotted = formPicture("dottedrect", "png");
    if (!dotted.isNull())
        mCollectionCover->setNoImageBackdrop(dotted);
    mCollectionCover->dragEnabled = true;
    mCollectionCover->setFocusPolicy(Qt::NoFocus);
    locks()->setLocks(mCollectionCover, ZNTControlLocks::Locks(cfv::kLT));

    mLabelWeb1 = new LabelLocation(this);
    mLabelWeb1->setText(QStringLiteral("Web Page"));
    mLabelWeb1->setGeometry(250, 545, 320, 16);
    QFont webFont = smallSystemFont(mLabelWeb1->font());
    webFont.setBold(true);
    mLabelWeb1->setFont(webFont);
    locks()->setLocks(mLabelWeb1, ZNTControlLocks::Locks(cfv::kLB));

    // The link icons are missing from this table because linkIcon names them itself.
    nameFormControls({
        {mTopHeaderView1, "TopHeaderView1"}, {mLabelForm, "LabelForm"}, {mProgressSearch, "ProgressSearch"},
        {mZNTButtonOptions, "ZNTButtonOptions"}, {mZNTButtonImport, "ZNTButtonImport"},
        {mZNTButtonClose, "ZNTButtonClose"}, {mBookRating, "BookRating"}, {mLabelTitle, "LabelTitle"},
        {mLabelRating, "LabelRating"}, {mLabelTitleSort, "LabelTitleSort"}, {mTextTitle, "TextTitle"},
        {mTextTitleSort, "TextTitleSort"}, {mHeaderIcon, "HeaderIcon"}, {mComboAccrualPolicy, "ComboAccrualPolicy"},
        {mLabelAccrualPolicy, "LabelAccrualPolicy"}, {mComboAccrualPeriodicity, "ComboAccrualPeriodicity"},
        {mLabelAccrualPeriodicity, "LabelAccrualPeriodicity"}, {mLabelKeywords, "LabelKeywords"},
        {mLabelSynopsis, "LabelSynopsis"}, {mListNotes, "ListNotes"}, {mLabelIdentifierISSN, "LabelIdentifierISSN"},
        {mTextIdentifier, "TextIdentifier"}, {mNetworkIcon, "NetworkIcon"}, {mBtnNotes, "BtnNotes"},
        {mBtnLocation, "BtnLocation"}, {mTextSynopsis, "TextSynopsis"}, {mCollectionCover, "CollectionCover"},
        {mLabelWeb1, "LabelWeb1"}});
}

// Positions run from 0 to 9. The rating and the description are composite controls, so their inner
// text widgets are entered here instead of the outer ones. The identifier comes after the notes
// list and the button pairs although it sits above them on the form.
void BookCollectionView::pp_setTabOrder()
{
    setFormTabOrder({{mBookRating->textVal(), 0}, {mTextTitle, 1}, {mTextTitleSort, 2}, {mComboAccrualPolicy, 3},
                     {mComboAccrualPeriodicity, 4}, {mListNotes, 5}, {mBtnNotes, 6}, {mBtnLocation, 7},
                     {mTextIdentifier, 8}, {mTextSynopsis->TextEditor(), 9}});
}

void BookCollectionView::pp_wire()
{
    keepTitleBlack(mTopHeaderView1, mLabelForm);
    mZNTButtonImport->actionHandler = [this](QAction*) { p_doUpdate(); };
    mZNTButtonClose->actionHandler = [this](QAction*) { p_dismiss(); };
    mZNTButtonOptions->actionHandler = [this](QAction* item) { optionsAction(item); };

    // The options menu, built once.
    mOptionsMenu = new QMenu(this);
    // Only the text and the tag are carried over from the menu item. optionsAction tells the
    // entries apart by that tag, stored as the action's data, so an entry with a tag it doesn't
    // know does nothing when chosen.
    const auto add = [this](const MenuItemRef& item) {
        if (item->isSeparator())
            mOptionsMenu->addSeparator();
        else
            mOptionsMenu->addAction(item->plainText())->setData(item->tag);
    };
    add(AppMenuResources::menuSearchWeb(QVariant()));
    add(MenuItem::separator());
    add(AppMenuResources::menuSearchWikipedia(QVariant()));
    add(AppMenuResources::menuSearchWebForMetadata(QStringLiteral("webmeta")));
    add(MenuItem::separator());
    add(AppMenuResources::menuSearchImageOnWeb(QVariant()));
    add(MenuItem::separator());
    add(AppMenuResources::menuFormExport(QVariant()));
    add(AppMenuResources::menuFormImport(QVariant()));
    mZNTButtonOptions->setMenu(mOptionsMenu);

    // Both handlers do the same: they bring the remove segment in line with the selection.
    // Deleting and editing by key go through the same methods as the rest of the form.
    mListNotes->changeHandler = [this] { pp_notesSelectionChanged(); };
    mListNotes->selectionChangeHandler = [this] { pp_notesSelectionChanged(); };
    mListNotes->keyActionDeleteHandler = [this] { pp_removeNote(); };
    // The key code is ignored, so whatever key the list reports through this handler starts
    // editing the active note.
    mListNotes->keyActionHandler = [this](qint64) { pp_editNote(); };
    mBtnNotes->actionHandler = [this](qint64 segment) {
        if (segment == 0)
            p_addNote();
        else if (segment == 1)
            pp_removeNote();
    };
    // p_EditLocation checks for combined mode itself, so only the removal is guarded here. Setting
    // a null location makes the label differ from mShownLocation, which is how p_doUpdate notices
    // the removal.
    mBtnLocation->actionHandler = [this](qint64 segment) {
        if (segment == 0)
            p_EditLocation();
        else if (segment == 1 && !isComboMode())
            mLabelWeb1->setLocation(nullptr);        // the segment stays on; the commit stores the removal
    };
    mLabelWeb1->openHandler = [this] {
        mLabelWeb1->setDefaultText(localizedText("Web Page") + QStringLiteral(": n/a"));
        mLabelWeb1->setNoLinkColor(Qt::white);
    };

    mTextSynopsis->dropObjectHandler = [this](const QMimeData& item, Qt::DropAction action) {
        p_handleDrop(item, action);
    };
    // The cover well hands over a pointer, so null is filtered out before p_handleDrop takes it as
    // a reference.
    mCollectionCover->dropObjectHandler = [this](const QMimeData* item, Qt::DropAction action) {
        if (item)
            p_handleDrop(*item, action);
    };
    // The tooltip follows the picture whatever caused the change, for example "600 x 800 pxl"; a
    // null picture clears it.
    mCollectionCover->pictureChangedHandler = [this](const QImage& picture) {
        mCollectionCover->setToolTip(
            picture.isNull() ? QString() : QStringLiteral("%1 x %2 pxl").arg(picture.width()).arg(picture.height()));
        // Pictures set while the form fills itself don't count as edits. pp_takeValues sets its
        // picture without raising mFilling, so an imported or found cover does count and is stored
        // on commit.
        if (!mFilling)
            mCoverChanged = true;
    };

    wireSearchTimer(mProgressSearch, [this](qint64 count) { p_webSearchCompleted(count); });
}

// The outer function does the database work and hands its results by value to the function it
// returns, and that one alone touches the controls. Without a database both value lists are empty
// and just the localized labels remain.
void BookCollectionView::p_initLists()
{
    // The library's own values that have no label of their own come first.
    pp_read([this](AppDatabase* db) -> std::function<void()> {
        const QStringList policies = db ? LibraryCollections(*db).listOfAccrualPolicies() : QStringList();
        const QStringList periods = db ? LibraryCollections(*db).listOfAccrualPeriods() : QStringList();
        return [this, policies, periods] {
            const AppLocalizedLists& labels = cfv::lists();
            // Clearing a box also wipes its text, and a collection may have been shown before this
            // answer arrives. The text is therefore saved first and put back after the new rows
            // are in.
            const auto refill = [](QComboBox* box, const QStringList& rows) {
                const QString shown = box->currentText();
                box->clear();
                box->addItems(rows);
                cfv::setBoxText(box, shown);
            };
            ++mFilling;
            refill(mComboAccrualPolicy,
                   CollectionFormState::comboRows(policies, labels.accrualPolicies(), [&labels](const QString& value) {
                       return labels.accrualPolicyLabelForType(value);
                   }));
            refill(mComboAccrualPeriodicity, CollectionFormState::comboRows(
                                                 periods, labels.accrualPeriodicities(),
                                                 [&labels](const QString& value) { return labels.accrualPeriodLabelForType(value); }));
            --mFilling;
        };
    });
}

// ---- Showing

void BookCollectionView::editCollections(const QList<AppBookCollectionRef>& collections)
{
    // An empty list is ignored and the form keeps what it shows; setCurrentCollection with null is
    // the way to empty it.
    if (collections.isEmpty())
        return;
    mCollections = collections;
    p_collectionChanged();
}

// A null collection leaves the list empty, and p_collectionChanged then shows a form with no
// collection.
void BookCollectionView::setCurrentCollection(const AppBookCollectionRef& collection)
{
    mCollections.clear();
    if (collection)
        mCollections.append(collection);
    p_collectionChanged();
}

// Fills the controls from the state computed for mCollections, then records what they read as the
// baseline for the commit, and at last asks for the data that needs the database. Edits not yet
// saved are overwritten, so call it only when the form should start afresh.
void BookCollectionView::p_collectionChanged()
{
    // mFilling is a counter and not a flag, so a fill that runs inside another one does not end
    // the outer one early.
    ++mFilling;
    // Answers to reads begun for an earlier showing carry the old number and are dropped by
    // pp_readShowing.
    ++mGeneration;
    // Results of a search begun for the earlier showing no longer match a known collection in
    // handleNotification, so they can't be written into this one.
    mSearchCopy.reset();
    const bool combined = isComboMode();
    const AppBookCollectionRef collection = currentCollection();
    // The book types are not known yet, hence the empty list. pp_readShowing computes the state
    // again with them, and until then mmHasComics stays false.
    const CollectionFormState state = CollectionFormState::of(mCollections, {}, cfv::lists());
    for (QLabel* icon : mLinkIcons)
        icon->setVisible(combined);
    mmHasComics = false;
    // With several collections the title, sort title, description, identifier, cover and location
    // belong to each one separately, so they are locked. Rating, status, periodicity and notes
    // stay open, as pp_takeValues also assumes.
    for (QWidget* control : {static_cast<QWidget*>(mTextTitle), static_cast<QWidget*>(mTextTitleSort),
                             static_cast<QWidget*>(mTextSynopsis), static_cast<QWidget*>(mTextIdentifier),
                             static_cast<QWidget*>(mCollectionCover)})
        control->setEnabled(!combined);
    mBtnLocation->setEnabled(!combined);

    const CollectionFormValues& v = state.values;
    setFormTitle(this, mCollections.size(), v.title);
    mTextTitle->setText(v.title);
    mTextTitleSort->setText(v.sortTitle);
    mTextIdentifier->setText(v.identifier);
    cfv::setBoxText(mComboAccrualPolicy, v.policy);
    cfv::setBoxText(mComboAccrualPeriodicity, v.periodicity);
    if (collection)
        mBookRating->setValue(v.rating);
    // pp_showNotes adds rows and doesn't replace them, so the old ones must go first. Its second
    // argument is false because an empty list needs no search for duplicates.
    mListNotes->removeAll();
    pp_showNotes(state.notes, false);
    // The placeholder says that there is no description; it is never the text.
    mTextSynopsis->setText(v.synopsis);
    mTextSynopsis->TextEditor()->setPlaceholderText(collection && !combined ? localizedText("N/A") : QString());

    QImage cover;
    if (!collection) {
        mCollectionCover->setImage(QImage());
        pp_showLocation(nullptr);
    } else if (combined) {
        pp_showLocation(nullptr);
    } else {
        cover = collection->image();
        mCollectionCover->setImage(cover);
        pp_showLocation(collection->location());
    }
    pp_headerIcon(combined ? QImage() : cover);
    mBtnLocation->setSegmentEnabled(1, !combined && mLabelWeb1->location() != nullptr);
    pp_notesSelectionChanged();
    --mFilling;
    // What the commit compares with: the controls as they read now (the
    // notes list holds the state's notes, which need not be read back).
    mShown = pp_fieldValues();
    mShown.notes = state.values.notes;
    // Kept as a pointer, because p_doUpdate compares locations by identity and not by content.
    mShownLocation = mLabelWeb1->location();
    // Cleared after the fill, so that just later changes of the picture mark the cover as edited.
    mCoverChanged = false;
    pp_readShowing();
}

// Fetches what the shown collection lacks in memory: the types of its books and, if needed, its
// picture. It does nothing for no collection, for several, or for one not yet stored, which has no
// row to read.
void BookCollectionView::pp_readShowing()
{
    const AppBookCollectionRef collection = currentCollection();
    if (!collection || isComboMode() || !collection->existsInDB())
        return;
    const quint64 generation = mGeneration;
    const qint64 id = collection->collection()->id();
    // Zero means there is no picture to fetch, since the read below asks only for ids from 1 up. A
    // collection that already holds its image gets 0 here, and the image is not read again.
    const qint64 pictureID = collection->image().isNull() ? collection->collection()->pictureID() : 0;
    pp_read([this, generation, id, pictureID, collection](AppDatabase* db) -> std::function<void()> {
        QStringList types;
        QImage picture;
        if (db) {
            // The query needs little more than the id, so a bare collection carrying it is passed
            // and the one on show is left out of the database work.
            auto stand = std::make_shared<AppBookCollection>(std::make_shared<DBCollection>(QString()));
            stand->collection()->setId(id);
            types = LibraryCollections(*db).listOfBooksTypesInCollection(stand);
            if (pictureID >= 1)
                picture = db->imageByID(pictureID);
        }
        return [this, generation, types, picture, collection] {
            // If the read began at generation 4 and another collection has been shown since,
            // mGeneration is 5 and the whole answer is dropped, the comics flag included.
            if (generation != mGeneration)
                return;
            mmHasComics = CollectionFormState::of({collection}, types, cfv::lists()).hasComics;
            if (picture.isNull())
                return;
            // The collection keeps the picture too, so showing it again finds an image in memory
            // and skips the read.
            collection->setImage(picture);
            // The cover comes from the library, so it is set as part of a fill; otherwise its
            // arrival would mark the cover as changed by the user.
            ++mFilling;
            mCollectionCover->setImage(picture);
            pp_headerIcon(picture);
            --mFilling;
        };
    });
}

// Falls back on the stock collection picture when there is no cover, and clears the icon if that
// picture can't be loaded either.
void BookCollectionView::pp_headerIcon(const QImage& cover)
{
    const QImage shown = cover.isNull() ? formPicture("mycollection", "png") : cover;
    mHeaderIcon->setPixmap(shown.isNull() ? QPixmap() : QPixmap::fromImage(ZNTCoreLib::zntPictureScaled(shown, 32, 32)));
}

// Lists the notes, skipping null ones. The note object becomes the row's tag while its text goes
// into the cell: currentValues later takes the id from the tag and the text from the cell, so a
// note edited in place keeps its identity.
void BookCollectionView::pp_showNotes(const QList<DBAnnotationsRef>& notes, bool append)
{
    ZNTCoreListModel* rows = mListNotes->rows();
    QVariantList tags;
    QList<QStringList> texts;
    for (const DBAnnotationsRef& note : notes) {
        if (!note)
            continue;
        if (append) {
            // An imported note whose text is listed already is not listed again.
            bool listed = false;
            // Case is ignored: with "Signed copy" in the list, an imported "signed COPY" is left
            // out. The loop stops at the first match.
            for (int row = 0; row < rows->rowCount() && !listed; ++row)
                listed = rows->cell(row, 0).compare(note->content(), Qt::CaseInsensitive) == 0;
            if (listed)
                continue;
        }
        tags.append(objectVariant(note));
        texts.append({note->content()});
    }
    // Texts and tags are matched by position, so both lists must grow together in the loop above.
    rows->addRows(texts, tags);
}

// Sets the label and brings the remove segment in line with it. The remove handler in pp_wire
// calls setLocation directly instead, which leaves that segment enabled.
void BookCollectionView::pp_showLocation(const DBLocationRef& location)
{
    mLabelWeb1->setLocation(location);
    mBtnLocation->setSegmentEnabled(1, !isComboMode() && mLabelWeb1->location() != nullptr);
}

// Copies an imported form or a search result into the controls and leaves both the shown
// collection and the baseline alone. The values thus count as unsaved edits, and p_doUpdate finds
// them by comparing with mShown.
void BookCollectionView::pp_takeValues(const AppBookCollection& source)
{
    const DBCollectionRef record = source.collection();
    if (!record)
        return;
    const AppLocalizedLists& labels = cfv::lists();
    mBookRating->setValue(record->rating());
    cfv::setBoxText(mComboAccrualPolicy, labels.accrualPolicyLabelForType(record->accrualPolicy()));
    cfv::setBoxText(mComboAccrualPeriodicity, labels.accrualPeriodLabelForType(record->accrualPeriodicity()));
    QList<DBAnnotationsRef> notes;
    // New note objects are made from the text alone, so the rows don't share the source's notes or
    // take over their ids.
    for (const DBAnnotationsRef& note : source.notes())
        notes.append(std::make_shared<DBAnnotations>(note->content(), QString(DBAnnotations::kRoleNote)));
    pp_showNotes(notes, true);
    if (isComboMode())
        return;                                      // the rest is each collection's own
    // A source without a picture leaves the present cover in place.
    if (!source.image().isNull()) {
        mCollectionCover->setImage(source.image());
        pp_headerIcon(source.image());
    }
    mTextTitle->setText(record->title());
    mTextTitleSort->setText(record->sort());
    // A missing identifier leaves the field as it is, while title, sort title and description are
    // overwritten even when the source has them empty.
    if (const std::optional<Pair> identifier = source.identifier())
        mTextIdentifier->setText(identifier->right.toString());
    mTextSynopsis->setText(source.description());
    // A clone keeps the label from sharing an object with the source, and being a new object it
    // differs from mShownLocation at commit. A source without a location clears the label.
    pp_showLocation(source.location() ? std::dynamic_pointer_cast<DBLocation>(source.location()->clone()) : nullptr);
}

// Adds the listed notes to the plain field values. Calling it at commit and comparing with mShown
// yields the edits; the export uses it as well, so it must reflect the controls and not the stored
// collection.
CollectionFormValues BookCollectionView::currentValues() const
{
    CollectionFormValues v = pp_fieldValues();
    for (int row = 0; row < mListNotes->rows()->rowCount(); ++row) {
        // A row without a note object gets id 0.
        const auto note = variantObject<DBAnnotations>(mListNotes->rows()->rowTag(row));
        v.notes.append({note ? note->id() : 0, mListNotes->rows()->cell(row, 0)});
    }
    return v;
}

// Leaves the notes out, because p_collectionChanged takes them from the state it has just shown
// while currentValues reads them from the rows.
CollectionFormValues BookCollectionView::pp_fieldValues() const
{
    CollectionFormValues v;
    v.title = mTextTitle->text();
    v.sortTitle = mTextTitleSort->text();
    v.identifier = mTextIdentifier->text();
    v.synopsis = mTextSynopsis->text();
    v.policy = mComboAccrualPolicy->currentText();
    v.periodicity = mComboAccrualPeriodicity->currentText();
    v.rating = mBookRating->value();
    return v;
}

// ---- Notes and web page

void BookCollectionView::pp_notesSelectionChanged()
{
    // Removing needs both an active row and a selection; an active row alone is not enough.
    mBtnNotes->setSegmentEnabled(1, mListNotes->activeItemIndex() >= 0 && mListNotes->selectedCount() > 0);
}

// Only the list changes here. The library learns of the removal when the form is committed.
void BookCollectionView::pp_removeNote()
{
    ZNTGUIUtilities::listboxRemoveSelection(mListNotes);
    pp_notesSelectionChanged();
}

void BookCollectionView::pp_editNote()
{
    const qint64 row = mListNotes->activeItemIndex();
    if (row < 0)
        return;
    // The column is switched to editable before the editor is opened, since the list is otherwise
    // set up for reading. A negative index means no active row, and the method has left by then.
    mListNotes->rows()->setColumnType(0, ZNTCoreListModel::ColumnType::editable);
    mListNotes->edit(mListNotes->model()->index(int(row), 0));
}

// Opens an empty note editor and returns at once. The finished text comes back through
// handleNotification as "notechanged", which adds the row.
void BookCollectionView::p_addNote()
{
    pp_cleanupOptionalViews();
    showInPopover(new NoteEditView(QString()), mListNotes, FormOptionalViews::Anchor::List);
}

void BookCollectionView::p_EditLocation()
{
    if (isComboMode())
        return;
    pp_cleanupOptionalViews();
    const DBLocationRef shown = mLabelWeb1->location();
    // The editor works on a clone, or on a new location if none is shown, so the label keeps its
    // own object until "locationchanged" arrives. That notice brings a different pointer, which
    // p_doUpdate then recognizes as an edit.
    const DBLocationRef location =
        shown ? std::dynamic_pointer_cast<DBLocation>(shown->clone()) : std::make_shared<DBLocation>();
    // The editor needs the known labels when it is constructed, so it is built and shown in the
    // callback that receives them.
    pp_readLocationLabels([this, location](const QStringList& labels) {
        auto* editor = new LocationEditView(labels, location);
        // As wide as the notes list, above the label.
        editor->resize(mListNotes->width(), editor->height());
        showInPopover(editor, mLabelWeb1, FormOptionalViews::Anchor::CollectionField);
    });
}

// ---- Notifications and drops

bool BookCollectionView::handleNotification(const QString& name, const QVariant& sender, const QVariant& data)
{
    const auto isName = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if ((isName("changedcollectioncover") || isName("collectionChanged")) && Pair::isPair(data)) {
        const Pair pair = data.value<Pair>();
        const auto target = variantObject<AppBookCollection>(pair.left);
        const AppBookCollectionRef shown = currentCollection();
        // Collections are matched by object identity. A notice about some other collection falls
        // through to the editor check below.
        if (target && (target == shown || target == mSearchCopy)) {
            // The right side of the pair decides what happens. A picture becomes the cover, or is
            // ignored in combined mode; anything else reloads the form if the target is the shown
            // collection, and is taken as unsaved values if it is the search copy.
            if (pair.right.metaType() == QMetaType::fromType<QImage>()) {
                const QImage picture = pair.right.value<QImage>();
                if (!isComboMode()) {
                    mCollectionCover->setImage(picture);
                    pp_headerIcon(picture);
                }
            } else if (target == shown) {
                p_collectionChanged();
            } else {
                pp_takeValues(*target);
            }
            return true;
        }
    }
    // Several forms may receive the same editor notice, so one that did not come from this form's
    // own editors is left to others.
    if (!isOwnEditor(sender))
        return false;
    if (isName("notechanged")) {
        const QString text = data.toString();
        // A note already listed, compared without case, is not added again, yet the notice still
        // counts as handled.
        for (int row = 0; row < mListNotes->rows()->rowCount(); ++row)
            if (mListNotes->rows()->cell(row, 0).compare(text, Qt::CaseInsensitive) == 0)
                return true;
        mListNotes->rows()->addRow(
            {text}, objectVariant(std::make_shared<DBAnnotations>(text, QString(DBAnnotations::kRoleNote))));
    } else if (isName("locationchanged")) {
        pp_showLocation(variantObject<DBLocation>(data));
    }
    return true;
}

// Dropped text goes to the description unless several collections are shown, when that field is
// locked. A dropped file is read as a form, and pp_takeValues then picks what fits the mode.
void BookCollectionView::p_handleDrop(const QMimeData& item, Qt::DropAction)
{
    dropHandler(
        item,
        [this](const QString& text) {
            if (!isComboMode())
                mTextSynopsis->dropText(text);
        },
        [this](const FolderItem& file) { pp_importForm(file); });
}

// ---- Commit

void BookCollectionView::p_doUpdate()
{
    // With no library to save into, the form just closes.
    if (!dataSource()) {
        p_dismiss();
        return;
    }
    // A second press while a commit is running is ignored, so the same edits aren't stored twice.
    if (isCommitting())
        return;
    const bool combined = isComboMode();
    const AppBookCollectionRef collection = currentCollection();
    CollectionFormEdits edits = CollectionFormEdits::between(mShown, currentValues(), combined, cfv::lists());
    if (!combined && collection) {
        // Cover and location are not part of CollectionFormValues, so they are added by hand. The
        // location is compared by pointer, and a null one that replaces a shown one records the
        // removal.
        if (mCoverChanged)
            edits.cover = mCollectionCover->image();
        if (mLabelWeb1->location() != mShownLocation)
            edits.location = mLabelWeb1->location();
    }
    QList<qint64> ids;
    AppBookCollectionRef fresh;
    // Stored collections are passed on by id. A collection not yet stored is cloned when it is the
    // one being edited; in combined mode unsaved ones are left out.
    for (const AppBookCollectionRef& c : std::as_const(mCollections)) {
        if (c->existsInDB())
            ids.append(c->collection()->id());
        else if (!combined)
            fresh = std::dynamic_pointer_cast<AppBookCollection>(c->clone()); // the writer's own copy
    }
    QList<qint64> bookIDs;
    // Books without a row in the database have no usable id and are skipped.
    for (const AppBookRef& book : std::as_const(mBooksForCollection))
        if (book && book->existsInDB())
            bookIDs.append(book->resource()->id());
    // The writer fills this list and the completion function reads it after this method has
    // returned, so both hold it through a shared pointer.
    auto stored = std::make_shared<QList<AppBookCollectionRef>>();
    pp_commit(
        [edits, ids, fresh, bookIDs, stored](AppDatabase& db) {
            return CollectionFormEdits::store(db, edits, ids, fresh, bookIDs, *stored);
        },
        [this, stored](bool ok) {
            // The controls and the baseline are untouched on failure, so the user can try again
            // with the same edits.
            if (!ok) {
                pp_tell(localizedText("The collection could not be saved: nothing was changed in the library."));
                return;
            }
            // The stored collections are handed to the data source before the notice about them
            // goes out. If the store call produced none, no notice is posted and the form still
            // closes.
            if (!stored->isEmpty()) {
                QVariantList list;
                for (const AppBookCollectionRef& c : std::as_const(*stored)) {
                    dataSource()->adoptCollection(c);
                    list.append(objectVariant(c));
                }
                pp_post(QStringLiteral("collectionChanged"), list);
            }
            p_dismiss();
        });
}

// ---- Options: searches and form files

void BookCollectionView::optionsAction(QAction* item)
{
    // Choosing an entry has no effect while no collection is shown.
    if (!item || !currentCollection())
        return;
    const QString tag = item->data().toString();
    if (tag == QLatin1String("searchweb") || tag == QLatin1String("searchwikipedia") || tag == QLatin1String("webmeta")
        || tag == QLatin1String("searchweb_image")) {
        p_searchOnCloud(tag);
    } else if (tag == QLatin1String("export")) {
        pp_chooseAndExport();
    } else if (tag == QLatin1String("import")) {
        pp_chooseAndImport();
    }
}

void BookCollectionView::p_searchOnCloud(const QString& tag)
{
    const QString query = CollectionFormFiles::searchQuery(mTextTitle->text(), mTextTitleSort->text(),
                                                           ZNTPlatform::commandKeyDown());
    // The quoted term goes to the web plugin and the plain query to Wikipedia. The other two run
    // on the search timer, with target 5 for metadata and 3 for images, the two values p_webSearch
    // accepts.
    if (tag == QLatin1String("searchweb"))
        pp_runPlugin(AppWebSearch::kWebPlugin, {AppSearchTerms::quotedTerm(query)});
    else if (tag == QLatin1String("searchwikipedia"))
        pp_runPlugin(AppWebSearch::kWikipediaPlugin, {query});
    else if (tag == QLatin1String("webmeta"))
        p_webSearch(5, query);
    else if (tag == QLatin1String("searchweb_image"))
        p_webSearch(3, query);
    // Plugin searches don't use the timer, and p_webSearch may return without starting it, so the
    // wheel is hidden unless a search is really running.
    if (!searchTimer()->isRunning())
        mProgressSearch->hide();
}

void BookCollectionView::pp_runPlugin(const QString& plugin, const QStringList& words)
{
    // The language of most of the library's books is read on the reader.
    const auto run = [this, plugin, words](const QString& language) {
        // When this hook is set it receives the plugin, words and language, and no real search is
        // sent.
        if (testOnlyPluginSearch) {
            testOnlyPluginSearch(plugin, words, language);
            return;
        }
        // Without a shell or its notification centre the search is silently dropped.
        AppShell* shell = AppShell::instance();
        if (auto* centre = shell ? shell->notificationCenter() : nullptr)
            AppWebSearch::pp_webSearchPlugin(centre, plugin, words, language);
    };
    // With no library there are no books to ask about, so the system language is used at once and
    // no read is made. The same language serves if the read gets no database.
    if (!dataSource()) {
        run(AppWebSearch::systemLanguageCode());
        return;
    }
    pp_read([run](AppDatabase* db) -> std::function<void()> {
        const QString language = db ? AppSearchTerms::bookDefaultLanguage(db) : AppWebSearch::systemLanguageCode();
        return [run, language] { run(language); };
    });
}

// Starts a search for one collection, and just one at a time. The outcome comes back in two steps:
// p_webSearchCompleted opens the results, and a notice naming the copy makes handleNotification
// take over the values.
void BookCollectionView::p_webSearch(qint64 target, const QString& query)
{
    AppRemoteMDSearchTimer* timer = searchTimer();
    const AppBookCollectionRef collection = currentCollection();
    if (timer->isRunning() || isComboMode() || (target != 3 && target != 5) || !collection)
        return;
    // The search runs on a copy titled with the query: the collection shown
    // changes only when the form is saved.
    auto copy = std::dynamic_pointer_cast<AppBookCollection>(collection->clone());
    if (!copy || !copy->collection())
        return;
    copy->collection()->setTitle(query);             // an empty query keeps the title
    if (!copy->collection()->owner() && dataSource())
        copy->collection()->setOwner(dataSource());
    // Remembered before the search starts, because handleNotification accepts results only for
    // this very object. A later search replaces it, and showing another collection drops it.
    mSearchCopy = copy;
    // mmHasComics is still false if pp_readShowing has not answered yet.
    timer->search(target, copy, mmHasComics);
}

void BookCollectionView::p_webSearchCompleted(qint64 count)
{
    pp_cleanupOptionalViews();
    // With no hits, nothing is opened.
    if (count <= 0)
        return;
    // Dropping the focus lets the active field finish its editing before the modal view takes
    // over.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    searchTimer()->displayModalResultsView();
}

// Exports what the controls show at the moment, unsaved edits included, through a collection built
// for the purpose. Combined mode has no single collection to write, so it is refused along with a
// null folder.
void BookCollectionView::pp_exportForm(const FolderItem& folder)
{
    if (isComboMode() || folder.isNull())
        return;
    const AppBookCollectionRef form = CollectionFormFiles::formCollection(currentValues(), mCollectionCover->image(),
                                                                          mLabelWeb1->location(), cfv::lists());
    pp_exportFile(form->exportForm(), folder);
}

// Reads the file away from the controls and fills them in the returned function. A file that
// yields no form changes nothing; otherwise the values arrive as unsaved edits, and notes already
// listed are not repeated.
void BookCollectionView::pp_importForm(const FolderItem& file)
{
    pp_work([this, file]() -> std::function<void()> {  // the worker reads only the file
        const AppBookCollectionRef read = CollectionFormFiles::readForm(file);
        return [this, read] {
            if (read)
                pp_takeValues(*read);
        };
    });
}
