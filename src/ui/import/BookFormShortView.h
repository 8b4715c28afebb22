#pragma once
// BookFormShortView: the short book form that the import pane embeds to
// correct its staged books (DBResourceForImport), one at a time or several
// at once. 553 x 585, over the tiled "bookFormBck" picture: on the right the
// title, authors, publisher, date, language, type, genre, collection with
// the book's number in it, synopsis and source; on the left the cover well,
// its page picker (hidden until the shown book has page images) and the
// report of the edited books. Resizing follows the controls' locks: the
// fields locked left and right grow with the width, the synopsis and the
// report with the height, the source moves down.
//
// States, by the number of edited items alone:
//   no item    everything disabled and empty, the report's default page
//   one item   every control shows and edits that item
//   several    "combo mode": only the six boxes (authors, publisher,
//              language, type, genre, collection) are usable, empty (the
//              type box shows the first item's type); what is typed into one
//              is written to every item; the six link icons mark them
//
// Editing: every edit of the person is written into the items at once (the
// single-item fields into the first item, the boxes into all of them); the
// form keeps no copy and tells its owner nothing. edit() puts the items into
// edit mode, so that the owner later asks each item contentsChanged(), stores
// the changed ones and ends their edit mode (exitEditMode) before the next
// edit(). Filling the controls writes nothing: showing any item in any state
// and leaving it gives contentsChanged() false. What shows is the item's
// own: an item without a language shows an empty language box, one without
// a date an empty date field; a styled (RTF) synopsis is edited as rich text
// and stored as RTF, a plain one stays plain; in combo mode typing a collection
// changes no item's number.
//
// Slow work runs on one worker thread that the forms share, one job at a
// time (a form going away never waits for it): reading the
// shown item's metadata record (for its page images) and decoding its cover,
// reading a page image, reading a dropped or chosen picture file, drawing the
// default cover. The form fills its fields at once and the well when the
// worker's answer arrives; an answer for an item no longer shown is dropped.
// A record is read only for an item not yet loaded or holding page images,
// and at most once per item while the form keeps it (a small cache of the
// last records read). Pictures are read with QImageReader under an
// allocation limit.
//
// How the owner uses it: initDynamicLists() once the form exists and again
// when the import session's value lists may have grown; edit() with each
// new selection; book() and
// isComboMode() to decide what its own commands act on; reset() to show
// nothing. The form holds references to the owner's items, never copies.
//
// Event-loop thread only; Qt owns the form and its controls.

#include "staging/DBResourceForImport.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTImageWell.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class AppImportDatabase;
class BookCoreHTMLViewer;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QSlider;
class QTextEdit;
class QThreadPool;
class SQLDateInputField;
class ZNTComboTextField;

// The form's cover well: the shown picture fitted into the well less 4
// points each way and centred; while empty, white with the "dottedrect"
// placeholder centred. Drops and the context menu go to its host (the
// form); it takes no keyboard focus.
class BookFormCoverWell : public ZNTImageWell {
    Q_OBJECT
public:
    // What the well hands on; the host outlives the well.
    class Host {
    public:
        virtual ~Host() = default;
        // What a drop on the well does with data.
        virtual void coverDropped(const QMimeData* data) = 0;
        // The well's context menu, asked for at globalPos.
        virtual void coverMenuAsked(const QPoint& globalPos) = 0;
    };

    BookFormCoverWell(Host& host, QWidget* parent);

    // The fitted picture on show (none: the empty well).
    QImage shownPicture() const { return mShown; }
    void setShownPicture(const QImage& fitted);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void onOpen() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Host& mHost;
    QImage mShown;
};

class BookFormShortView : public ZNTContainerControl, public BookFormCoverWell::Host {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{553, 585};
    // Pictures in the well are fitted 4 points inside it each way.
    static constexpr int kCoverInset = 4;
    // The largest picture a drop, Browse… or a cover may decode to, in MB.
    static constexpr int kPictureAllocationLimitMB = 128;
    // Records kept so that an item shown again is not read again.
    static constexpr int kCachedRecords = 16;

    explicit BookFormShortView(QWidget* parent = nullptr);
    ~BookFormShortView() override;

    // ---- What the owner calls
    // Refills the lists of the authors, publisher, type, genre and
    // collection boxes from the session's value lists; the texts shown stay.
    // Nothing for none or a database that is not open.
    void initDynamicLists(AppImportDatabase* database);
    // The items to edit, in order: each enters edit mode, then the form shows
    // them (an empty list: no item).
    void edit(const QList<DBResourceForImportRef>& items);
    // The first edited item; none without one.
    DBResourceForImportRef book() const { return mBookData.isEmpty() ? nullptr : mBookData.first(); }
    // Shows item alone (none: nothing) without touching its edit mode.
    void setBook(const DBResourceForImportRef& item);
    void reset() { setBook(nullptr); }
    bool isComboMode() const { return mBookData.size() > 1; }
    const QList<DBResourceForImportRef>& editedItems() const { return mBookData; }

    // The metadata record of the last item whose record was read (the page
    // picker's pages); it outlives the items. None before one was read. The
    // form's worker reads it: use it only while workPending() is false.
    ZNTEBookLib::ZNTEBookRef rawBook() const { return mRawBook; }
    // Whether worker jobs are still to answer (tests and the owner's busy state).
    bool workPending() const { return mPendingJobs > 0; }

    // The cover well's context menu as a right-click builds it, and the
    // carrying out of a chosen entry (exposed so that tests need no person).
    void buildCoverMenu(QMenu* menu);
    void coverMenuAction(QAction* item);
    // ---- The cover well's host
    // What a drop on the well does with data.
    void coverDropped(const QMimeData* data) override;
    // Pops the menu buildCoverMenu builds up at globalPos and carries out
    // the entry chosen.
    void coverMenuAsked(const QPoint& globalPos) override;

    // ---- The controls (named as the form's design names them)
    QLabel* LabelTitle() const { return mLabelTitle; }
    QLineEdit* TextTitle() const { return mTextTitle; }
    QLabel* LabelAuthors() const { return mLabelAuthors; }
    QComboBox* ComboAuthors() const { return mComboAuthors; }
    QTextEdit* TextSynopsis() const { return mTextSynopsis; }
    QLabel* LabelSynopsis() const { return mLabelSynopsis; }
    QComboBox* ComboPublisher() const { return mComboPublisher; }
    QLabel* LabelLanguage() const { return mLabelLanguage; }
    QComboBox* ComboLanguage() const { return mComboLanguage; }
    QLabel* LabelType() const { return mLabelType; }
    QComboBox* ComboType() const { return mComboType; }
    QLabel* LabelGenre() const { return mLabelGenre; }
    QComboBox* ComboGenre() const { return mComboGenre; }
    QSlider* SliderPages() const { return mSliderPages; }
    QLabel* LabelPages() const { return mLabelPages; }
    BookFormCoverWell* BookCover() const { return mBookCover; }
    QLabel* LabelPublisher() const { return mLabelPublisher; }
    QLabel* LabelPublished() const { return mLabelPublished; }
    SQLDateInputField* TextPubDate() const { return mTextPubDate; }
    QLabel* LabelGenre1() const { return mLabelGenre1; }
    QComboBox* ComboCollection() const { return mComboCollection; }
    ZNTComboTextField* CollectionIndex() const { return mCollectionIndex; }
    QLabel* LinkIcon(int index) const { return index >= 0 && index < mLinkIcons.size() ? mLinkIcons[index] : nullptr; }
    int linkIconCount() const { return int(mLinkIcons.size()); }
    BookCoreHTMLViewer* HTMLReport() const { return mHTMLReport; }
    QLabel* LabelSource() const { return mLabelSource; }
    QLineEdit* TextSource() const { return mTextSource; }

Q_SIGNALS:
    // The worker's jobs have all answered and their results are on show.
    void workFinished();

protected:
    void paintEvent(QPaintEvent* event) override;

    // Enables, disables, shows, hides and clears the controls for the state.
    void p_setControlsForDataSet();
    // The refresh: the controls for the state, then the first item's values
    // and the report.
    void p_bookChanged();
    // Writes a box's text into every edited item.
    void p_comboValueChanged(QComboBox* box);

public:
    // The worker's answers (defined in the source).
    struct LoadResult;
    struct PictureResult;

private:
    void pp_build();
    void pp_wire();
    QLabel* pp_label(const char* key, const QRect& frame, ZNTControlLocks::Locks locks);
    QComboBox* pp_combo(const QRect& frame);

    bool pp_singleItem() const { return mBookData.size() == 1; }
    void pp_fillSingle(const DBResourceForImport& item);
    void pp_fillSynopsis(const QString& synopsis);
    void pp_requestLoad(const DBResourceForImportRef& item);
    void pp_loadArrived(const LoadResult& result);
    void pp_requestPage(int page, bool takeAsCover);
    // Runs produce on the worker; what it answers with bytes becomes the
    // item's cover (when it is still the one shown alone).
    void pp_requestCover(std::function<PictureResult()> produce);
    void pp_coverArrived(const DBResourceForImportRef& item, quint64 generation, const PictureResult& result);
    void pp_showItemCover(const QImage& fitted);
    // Runs job on the forms' worker; the function it answers runs on the
    // event loop, unless the form is gone by then.
    void pp_run(std::function<std::function<void()>()> job);
    static QThreadPool* pp_worker();
    void pp_jobDone();
    ZNTEBookLib::ZNTEBookRef pp_cachedRecord(const DBResourceForImport* item) const;
    void pp_cacheRecord(const DBResourceForImportRef& item, const ZNTEBookLib::ZNTEBookRef& record);
    QSize pp_coverFrame() const;

    // Handlers of the controls' edits.
    void pp_titleChanged();
    void pp_sourceChanged();
    void pp_synopsisChanged();
    void pp_dateChanged();
    void pp_collectionIndexChanged();
    void pp_sliderChanged(int value);

    QList<DBResourceForImportRef> mBookData;
    ZNTEBookLib::ZNTEBookRef mRawBook;
    qint64 mRawBookImages = 0;                       // numberOfImages of mRawBook, as the worker read it
    int mFilling = 0;                                // >0 while the form sets its controls: nothing is written
    bool mSynopsisStyled = false;
    quint64 mGeneration = 0;                         // the refresh a worker's answer must match
    int mPendingJobs = 0;
    int mShownPage = 0;                              // the page the well shows; 0: the item's cover
    std::optional<QByteArray> mShownPageBytes;
    struct CachedRecord {
        std::weak_ptr<DBResourceForImport> item;
        ZNTEBookLib::ZNTEBookRef record;
        qint64 images = 0;
    };
    QList<CachedRecord> mRecords;                    // most recent last
    QImage mBackground;
    std::shared_ptr<std::atomic_bool> mAlive = std::make_shared<std::atomic_bool>(true); // false once the form goes
    ZNTControlLocks* mLocks = nullptr;

    QLabel* mLabelTitle = nullptr;
    QLineEdit* mTextTitle = nullptr;
    QLabel* mLabelAuthors = nullptr;
    QComboBox* mComboAuthors = nullptr;
    QTextEdit* mTextSynopsis = nullptr;
    QLabel* mLabelSynopsis = nullptr;
    QComboBox* mComboPublisher = nullptr;
    QLabel* mLabelLanguage = nullptr;
    QComboBox* mComboLanguage = nullptr;
    QLabel* mLabelType = nullptr;
    QComboBox* mComboType = nullptr;
    QLabel* mLabelGenre = nullptr;
    QComboBox* mComboGenre = nullptr;
    QSlider* mSliderPages = nullptr;
    QLabel* mLabelPages = nullptr;
    BookFormCoverWell* mBookCover = nullptr;
    QLabel* mLabelPublisher = nullptr;
    QLabel* mLabelPublished = nullptr;
    SQLDateInputField* mTextPubDate = nullptr;
    QLabel* mLabelGenre1 = nullptr;
    QComboBox* mComboCollection = nullptr;
    ZNTComboTextField* mCollectionIndex = nullptr;
    QList<QLabel*> mLinkIcons;
    BookCoreHTMLViewer* mHTMLReport = nullptr;
    QLabel* mLabelSource = nullptr;
    QLineEdit* mTextSource = nullptr;
};
