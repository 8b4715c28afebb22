// BookContributorView: building the form, showing a contributor, the
// portrait and the header icon, closing.
#include "ui/forms/BookContributorView.h"

#include "core/gui/PictureUtilities.h"
#include "library/AppDatabase.h"
#include "ui/controls/BookCoverWell.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SmallSystemFont.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTProgressWheel.h"
#include "ui/forms/FormControls.h"
#include "ui/forms/LabelLocation.h"
#include "ui/forms/TextEditorView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTextEdit>

namespace {


// The suffix letters name the locked edges: L left, T top, R right, B bottom. Or-ing the lock
// values gives a plain int, so each direct setLocks call casts back to ZNTControlLocks::Locks.
constexpr int kContributorLT = ZNTControlLocks::left | ZNTControlLocks::top;
constexpr int kContributorLTR = ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::right;
constexpr int kContributorTR = ZNTControlLocks::top | ZNTControlLocks::right;
constexpr int kContributorLB = ZNTControlLocks::left | ZNTControlLocks::bottom;
constexpr int kContributorRB = ZNTControlLocks::right | ZNTControlLocks::bottom;
constexpr int kContributorLRB = ZNTControlLocks::left | ZNTControlLocks::right | ZNTControlLocks::bottom;
constexpr int kContributorAll = ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::right | ZNTControlLocks::bottom;

// The comparison ignores letter case, so "AUT" counts as an author. An empty role does not, and
// p_DataChanged then shows such a contributor under the publisher title.
bool isContributorAuthor(const QString& role)
{
    return role.compare(AppBookContributor::kRoleAuthor, Qt::CaseInsensitive) == 0;
}

} // namespace

BookContributorView::BookContributorView(const AppDatabaseRef& library, QWidget* parent)
    : RecordFormView(library, kDesignSize, parent)
{
    setObjectName(QStringLiteral("BookContributorView"));
    // The order matters: pp_wire and pp_setTabOrder dereference the controls that pp_build
    // creates, and p_DataChanged fills them. At this point no contributor is set, so the last call
    // puts the form into its empty state, with the remove segment off.
    pp_build();
    pp_wire();
    pp_setTabOrder();
    p_DataChanged();
}

BookContributorView::~BookContributorView() = default;

// ---- Building

void BookContributorView::pp_build()
{
    // Created in the design's order, which is also the stacking order.
    mTopHeaderView1 = new TopHeaderView(this);
    mTopHeaderView1->setGeometry(0, 0, 680, 46);
    locks()->setLocks(mTopHeaderView1, ZNTControlLocks::Locks(kContributorLTR));
    // The header keeps locks of its own for its child controls, whose rectangles are relative to
    // the header and not to the form. The two coordinate systems agree as designed only because
    // the header sits at 0, 0.
    ZNTControlLocks* header = ZNTControlLocks::of(mTopHeaderView1);

    mLabelForm = new QLabel(localizedText("Author Form"), mTopHeaderView1);
    mLabelForm->setGeometry(50, 13, 389, 20);
    mLabelForm->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mLabelForm->setFocusPolicy(Qt::NoFocus);
    header->setLocks(mLabelForm, ZNTControlLocks::Locks(kContributorLTR));

    mProgressSearch = new ZNTProgressWheel(mTopHeaderView1);
    mProgressSearch->setGeometry(522, 7, 40, 32);
    mProgressSearch->hide();
    header->setLocks(mProgressSearch, ZNTControlLocks::Locks(kContributorTR));

    mZNTButtonImport = pp_headerButton(mTopHeaderView1, QRect(616, 6, 27, 33), kContributorTR, "form_commit-N", "form_commit-P");
    mZNTButtonClose = pp_headerButton(mTopHeaderView1, QRect(649, 6, 25, 33), kContributorTR, "form_cancel-N", "form_cancel-P");
    mZNTButtonOptions = pp_headerButton(mTopHeaderView1, QRect(568, 6, 40, 32), kContributorTR, nullptr, nullptr);

    mLabelTitle = pp_caption("Name", QRect(214, 58, 295, 16), kContributorLT);
    mLabelTitleSort = pp_caption("Name Sort", QRect(214, 108, 325, 16), kContributorLT);
    mTextTitle = pp_textField(QRect(214, 79, 463, 20), kContributorLTR);
    mTextTitleSort = pp_textField(QRect(214, 131, 463, 20), kContributorLTR);

    // A child of the form, not of the header, although it lies within the header's 46 pixels of
    // height. It shows on top because it is created after the header; created earlier, it would be
    // covered.
    mHeaderIcon = new QLabel(this);
    mHeaderIcon->setGeometry(5, 7, 32, 32);
    mHeaderIcon->setAlignment(Qt::AlignCenter);
    mHeaderIcon->setFocusPolicy(Qt::NoFocus);
    // Mouse events go to whatever lies beneath the icon, as if it were not there.
    mHeaderIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    locks()->setLocks(mHeaderIcon, ZNTControlLocks::Locks(kContributorLT));

    mLabelSynopsis = pp_caption("Description", QRect(214, 163, 361, 16), kContributorLT);

    mNetworkIcon = new QLabel(this);
    mNetworkIcon->setGeometry(214, 491, 24, 24);
    mNetworkIcon->setFocusPolicy(Qt::NoFocus);
    // Without the picture the label simply stays empty, and a null image is never scaled.
    const QImage globe = formPicture("network", "png");
    if (!globe.isNull())
        mNetworkIcon->setPixmap(QPixmap::fromImage(ZNTCoreLib::zntPictureScaled(globe, 24, 24)));
    locks()->setLocks(mNetworkIcon, ZNTControlLocks::Locks(kContributorLB));

    // Segment 0 edits the web page and segment 1 removes it; pp_wire and every
    // setSegmentEnabled(1, ...) call rely on this numbering.
    mBtnLocation = pp_addRemoveSegments(QRect(625, 491, 48, 18), kContributorRB);

    mTextSynopsis = new TextEditorView(this);
    mTextSynopsis->setGeometry(214, 184, 463, 300);
    // The description is the one control locked to all four edges; its neighbours below are locked
    // to the bottom and those above to the top.
    locks()->setLocks(mTextSynopsis, ZNTControlLocks::Locks(kContributorAll));

    mContributorCover = new BookCoverWell(this);
    mContributorCover->setGeometry(2, 58, 200, 272);
    mContributorCover->readOnly = false;
    mContributorCover->backColor = Qt::white;
    mContributorCover->hasBackColor = true;
    // Only the starting backdrop: p_DataChanged sets it again for each showing, according to the
    // contributor's role.
    const QImage dotted = formPicture("dottedrect", "png");
    if (!dotted.isNull())
        mContributorCover->setNoImageBackdrop(dotted);
    mContributorCover->dragEnabled = true;
    mContributorCover->setFocusPolicy(Qt::NoFocus);
    locks()->setLocks(mContributorCover, ZNTControlLocks::Locks(kContributorLT));

    mLabelWeb1 = new LabelLocation(this);
    mLabelWeb1->setText(QStringLiteral("Web Page"));
    mLabelWeb1->setGeometry(250, 496, 363, 16);
    QFont webFont = smallSystemFont(mLabelWeb1->font());
    webFont.setBold(true);
    mLabelWeb1->setFont(webFont);
    locks()->setLocks(mLabelWeb1, ZNTControlLocks::Locks(kContributorLRB));

    nameFormControls({
        {mTopHeaderView1, "TopHeaderView1"}, {mLabelForm, "LabelForm"}, {mProgressSearch, "ProgressSearch"},
        {mZNTButtonImport, "ZNTButtonImport"}, {mZNTButtonClose, "ZNTButtonClose"},
        {mZNTButtonOptions, "ZNTButtonOptions"}, {mLabelTitle, "LabelTitle"}, {mLabelTitleSort, "LabelTitleSort"},
        {mTextTitle, "TextTitle"}, {mTextTitleSort, "TextTitleSort"}, {mHeaderIcon, "HeaderIcon"},
        {mLabelSynopsis, "LabelSynopsis"}, {mNetworkIcon, "NetworkIcon"}, {mBtnLocation, "BtnLocation"},
        {mTextSynopsis, "TextSynopsis"}, {mContributorCover, "ContributorCover"}, {mLabelWeb1, "LabelWeb1"}});
}

// For the description the inner text editor is listed, not the TextEditorView around it.
void BookContributorView::pp_setTabOrder()
{
    // The design's tab indexes; controls that share one keep their creation order.
    const std::pair<QWidget*, int> tabs[] = {{mTextTitle, 6},
                                             {mTextTitleSort, 7},
                                             {mBtnLocation, 8},
                                             {mTextSynopsis->TextEditor(), 23},
                                             {mContributorCover, 24},
                                             {mLabelWeb1, 25}};
    setFormTabOrder(QList<std::pair<QWidget*, int>>(std::begin(tabs), std::end(tabs)));
}

void BookContributorView::pp_wire()
{
    keepTitleBlack(mTopHeaderView1, mLabelForm);
    mZNTButtonImport->actionHandler = [this](QAction*) { p_doUpdate(); };
    mZNTButtonClose->actionHandler = [this](QAction*) { p_dismiss(); };
    mZNTButtonOptions->actionHandler = [this](QAction* item) { ZNTButtonOptions_Action(item); };
    ZNTButtonOptions_Open();

    // Removing clears only the label. mShown keeps the location that was shown, so the removal can
    // still be recognised as an edit.
    mBtnLocation->actionHandler = [this](qint64 segment) {
        if (segment == 0)
            p_EditLocation();
        else if (segment == 1)
            mLabelWeb1->setLocation(nullptr);        // the segment stays on; the commit stores the removal
    };
    mLabelWeb1->openHandler = [this] {
        mLabelWeb1->setDefaultText(localizedText("Web Page") + QStringLiteral(": n/a"));
        mLabelWeb1->setNoLinkColor(Qt::white);
    };

    acceptFormDrops(mTextTitle);
    refuseDrops(mTextTitleSort);
    mTextSynopsis->dropObjectHandler = [this](const QMimeData& item, Qt::DropAction action) {
        p_handleDrop(item, action);
    };
    // The well hands over a pointer that may be null, while p_handleDrop takes a reference, hence
    // the test.
    mContributorCover->dropObjectHandler = [this](const QMimeData* item, Qt::DropAction action) {
        if (item)
            p_handleDrop(*item, action);
    };
    mContributorCover->pictureChangedHandler = [this](const QImage& picture) { pp_portraitChanged(picture); };

    wireSearchTimer(mProgressSearch, [this](qint64 count) { p_webSearchCompleted(count); });
}

void BookContributorView::pp_closing()
{
    ++mGeneration;                                   // a portrait still being read is dropped
    pp_cancelLookUp();                               // nothing of it reaches a closed form
    // QImage shares its pixels, so this copy costs nothing. It is taken before the well is emptied
    // so that the form's reference to the pixels is the one moved to the worker, and a large
    // portrait need not be freed on the interface thread.
    QImage portrait = mContributorCover->image();
    // mFilling is a counter and not a flag so that fills can nest; every increment needs its
    // matching decrement on each path out.
    ++mFilling;
    mContributorCover->setImage(QImage());
    --mFilling;
    releaseOnWorker(std::move(portrait));
}

// ---- Showing

void BookContributorView::setCurrentContributor(const AppBookContributorRef& contributor)
{
    // The search copy belongs to the contributor shown before, so it is dropped before the refill;
    // results that still arrive for it no longer match searchCopy(). Passing the same contributor
    // again also refills the form and discards what was typed.
    mContributor = contributor;
    mSearchCopy.reset();
    pp_cancelLookUp();                               // its answer was for the name shown before
    p_DataChanged();
}

void BookContributorView::p_DataChanged()
{
    ++mFilling;
    // Each showing takes a new number, and a pending portrait read carries the one it started
    // with. If a read starts under 4 and another contributor is then shown, mGeneration is 5 and
    // the answer is dropped.
    const quint64 generation = ++mGeneration;
    mTextTitle->clear();
    mTextTitleSort->clear();
    mTextSynopsis->clear();
    // Cleared here because only pp_showRecord sets it again; with no contributor it stays empty.
    mShown = {};
    QImage portrait;
    const AppBookContributorRef contributor = mContributor;
    const DBContributorRef shown = contributor ? contributor->contributor() : nullptr;
    setFormTitle(this, contributor ? 1 : 0, shown ? shown->name() : QString());
    if (!contributor) {
        mContributorCover->setNoImageBackdrop(formPicture("dottedrect", "png"));
        pp_showPortrait(QImage());
        mLabelForm->setText(localizedText("Author Form"));
        mLabelWeb1->setLocation(nullptr);
    } else {
        const bool author = isContributorAuthor(contributor->role);
        mLabelForm->setText(localizedText(author ? "Author Form" : "Publisher Form"));
        mContributorCover->setNoImageBackdrop(formPicture(author ? "authorplaceholder" : "dottedrect", "png"));
        // A copy without the library says what the contributor holds
        // without asking the library for it here.
        auto held = std::dynamic_pointer_cast<AppBookContributor>(contributor->clone());
        // The owner is taken from the clone's record only. This depends on clone() giving a record
        // of its own: with a shared one, the contributor shown would lose its library.
        if (held && held->contributor())
            held->contributor()->setOwner(nullptr);
        portrait = held ? held->image() : QImage();
        pp_showPortrait(portrait);
        const DBContributorRef record = contributor->contributor();
        const qint64 pictureID = record ? record->pictureID() : 0;
        // A read is started only if the contributor holds no portrait, its record names a picture
        // (ids count from 1, 0 stands for none) and it is stored.
        if (portrait.isNull() && pictureID >= 1 && contributor->existsInDB()) {
            // The outer function runs on the reader and touches only the database and the id
            // captured by value. The function it returns does the work on controls and
            // contributor, back on the interface thread.
            pp_read([this, generation, pictureID, contributor](AppDatabase* db) -> std::function<void()> {
                const QImage read = db ? db->imageByID(pictureID) : QImage();
                return [this, generation, read, contributor] {
                    // Closing the form also raises mGeneration, so a late answer cannot refill a
                    // closed form. A null image means that no library or no picture was found, and
                    // the placeholder stays.
                    if (generation != mGeneration || read.isNull() || mContributor != contributor)
                        return;
                    // The contributor keeps the picture, so showing it again finds it held and
                    // needs no second read.
                    contributor->setImage(read);
                    ++mFilling;
                    pp_showPortrait(read);
                    --mFilling;
                };
            });
        }
        pp_showRecord(*contributor);
    }
    // Runs for both branches: a null portrait, also one still being read, gives the role's picture
    // in the header.
    p_imageChanged(portrait);
    mBtnLocation->setSegmentEnabled(1, mLabelWeb1->location() != nullptr);
    --mFilling;
}

// A contributor without a record shows empty names, but its description and web page still come
// from the contributor itself.
void BookContributorView::pp_showRecord(const AppBookContributor& contributor)
{
    const DBContributorRef record = contributor.contributor();
    mTextTitle->setText(record ? record->name() : QString());
    mTextTitleSort->setText(record ? record->sort() : QString());
    mTextSynopsis->setText(contributor.description);
    mLabelWeb1->setLocation(contributor.location());
    // Read back from the controls, not copied from the record, so that a later comparison sees the
    // same trimming and the editor's own form of the text. A stored name "Anon " is remembered as
    // "Anon", and leaving it untouched does not look like an edit.
    mShown = {shownName(), shownSort(), mTextSynopsis->text(), mLabelWeb1->location()};
}

// Label and remove segment change together here. mShown is left alone, so a location set this way
// counts as an edit.
void BookContributorView::pp_showLocation(const DBLocationRef& location)
{
    mLabelWeb1->setLocation(location);
    mBtnLocation->setSegmentEnabled(1, mLabelWeb1->location() != nullptr);
}

void BookContributorView::pp_showPortrait(const QImage& picture)
{
    mContributorCover->setImage(picture);
    // The key is taken from the well after the picture is set, because the well's picture is what
    // gets compared later. Copies of a QImage share their cacheKey, while another picture has a
    // different one, so an unchanged key means an untouched portrait.
    mShownPortrait = mContributorCover->image().cacheKey();
    if (picture.isNull()) {
        // 0 stands for "the form put no picture there".
        mShownPortrait = 0;
        mContributorCover->setToolTip(QString());
    }
}

// Updates the header icon and the tool tip, for example "600 x 800 pxl", but leaves mShownPortrait
// as it is. That difference is what marks the portrait as replaced, so setting the key here would
// hide the change from the commit.
void BookContributorView::pp_portraitChanged(const QImage& picture)
{
    p_imageChanged(picture);
    mContributorCover->setToolTip(picture.isNull() ? QString()
                                                   : QStringLiteral("%1 x %2 pxl").arg(picture.width()).arg(picture.height()));
}

// A null picture falls back to the role's own: "author", "publisher", or "mycollection" for any
// other role and when no contributor is shown.
void BookContributorView::p_imageChanged(const QImage& picture)
{
    QImage shown = picture;
    if (shown.isNull()) {
        const QString role = mContributor ? mContributor->role : QString();
        const char* name = role.compare(AppBookContributor::kRoleAuthor, Qt::CaseInsensitive) == 0 ? "author"
                           : role.compare(AppBookContributor::kRolePublisher, Qt::CaseInsensitive) == 0
                               ? "publisher"
                               : "mycollection";
        shown = formPicture(name, "png");
    }
    // If the fallback picture cannot be loaded either, both the kept picture and the icon become
    // empty.
    mHeaderPicture = shown.isNull() ? QImage() : ZNTCoreLib::zntPictureScaled(shown, 32, 32);
    mHeaderIcon->setPixmap(mHeaderPicture.isNull() ? QPixmap() : QPixmap::fromImage(mHeaderPicture));
}

// The one reading of the name, used for mShown as well, so both sides of a comparison are trimmed
// alike. A name of blanks only reads as empty.
QString BookContributorView::shownName() const
{
    return mTextTitle->text().trimmed();
}

// Returns an empty string for an empty field; it does not fall back to the name, so a caller that
// wants that must do it itself.
QString BookContributorView::shownSort() const
{
    return mTextTitleSort->text().trimmed();
}
