#pragma once
// BookCollectionView: the form of one collection (series) of the library,
// or of several at once (combined mode): title, sort title, rating, status,
// periodicity, ISSN, notes, description, cover and web page. 916 x 569 over
// the tiled "bookFormBck" picture, its controls as designed (names below
// are the design's; the resize behaviour follows each control's locks, tab
// order the design's tab indexes). The frame, the popover, the work off the
// interface thread, the form files and the drops are RecordFormView's.
//
// Made with the library and the books a new collection is for (none for
// stored collections). The library's own status and periodicity values
// that have no label of their own are read on the reader and offered ahead
// of the labels (no row twice).
//
// Showing (editCollections, setCurrentCollection): the controls are
// emptied and filled as CollectionFormState tells; combined mode shows the
// three link icons and disables the title, sort title, ISSN, description,
// cover well and both web-page segments. The values shown are kept. For one
// stored collection the types of its books are read on the reader
// (hasComics() when a "comic" is among them).
//
// Commit (p_doUpdate): without a library the form closes. Otherwise only
// what differs from what was shown (CollectionFormEdits) is written on the
// library's writer, with the books linked, in one transaction; then the
// stored collections are posted as "collectionChanged" (sender the library,
// data the list; nothing when nothing was written) and the form closes. A
// failed write says why and leaves the form open with its edits, nothing
// stored or posted.
//
// Notifications (handleNotification):
//  - "changedcollectioncover" / "collectionChanged" with a Pair whose left
//    is the collection shown (the very object) or the search copy: a
//    picture on the right goes into the well; anything else refills the
//    form from the collection shown, or takes the copy's values into the
//    controls. Consumed.
//  - From the form's own popover editor: "notechanged" adds a note unless
//    one of that text (letter case ignored) is listed; "locationchanged"
//    shows the location (the remove segment follows); any other name is
//    consumed without effect.
//  - Anything else (the commit's own post, another form's editors) passes on.
//
// Options menu: the web and encyclopedia searches open their plugin's page
// for the query (CollectionFormFiles::searchQuery, the Command key read
// when the command runs); "webmeta" (target 5) and "searchweb_image"
// (target 3) search in the background for a copy of the collection titled
// with the query (owned by the library when it has no owner), never in
// combined mode; results show in the modal results view. Export writes
// what the form shows (never in combined mode), asking before it replaces
// a file; import reads a ".fvser" on a worker (a file that is no
// collection form changes nothing) and fills the controls (in combined
// mode only rating, status, periodicity and notes). Nothing is stored
// until the commit.
//
// Drops on the form, the description and the cover well reach
// p_handleDrop: text replaces the description, else the first file is
// imported.
//
// Event-loop thread only; Qt owns the form through its window.

#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "ui/forms/CollectionFormEdits.h"
#include "ui/forms/RecordFormView.h"

#include <array>

class BookCoverWell;
class LabelLocation;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class SegmentedControl;
class TextEditorView;
class TopHeaderView;
class ZNTButtonIconView;
class ZNTComboTextField;
class ZNTCoreList;
class ZNTProgressWheel;

class BookCollectionView : public RecordFormView {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{916, 569};
    static constexpr int kLinkIconCount = 3;

    BookCollectionView(const AppDatabaseRef& library, const QList<AppBookRef>& books, QWidget* parent = nullptr);
    ~BookCollectionView() override;

    void editCollections(const QList<AppBookCollectionRef>& collections); // empty: nothing changes
    bool isComboMode() const { return mCollections.size() > 1; }
    AppBookCollectionRef currentCollection() const { return mCollections.value(0); }
    void setCurrentCollection(const AppBookCollectionRef& collection);   // none: no collection
    const QList<AppBookCollectionRef>& collections() const { return mCollections; }
    const QList<AppBookRef>& booksForCollection() const { return mBooksForCollection; }
    bool hasComics() const { return mmHasComics; }
    // The copy the last background search ran on (none before).
    AppBookCollectionRef searchCopy() const { return mSearchCopy; }

    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override;
    void p_handleDrop(const QMimeData& item, Qt::DropAction action) override;

    // ---- Commands (the buttons and the menu call these)
    void p_doUpdate();
    void p_addNote();
    void p_EditLocation();
    void p_searchOnCloud(const QString& tag);
    void p_webSearch(qint64 target, const QString& query);
    void p_webSearchCompleted(qint64 count);
    void optionsAction(QAction* item);
    void pp_exportForm(const FolderItem& folder) override;
    void pp_importForm(const FolderItem& file) override;

    // What the controls read now (as the commit reads them).
    CollectionFormValues currentValues() const;
    const CollectionFormValues& shownValues() const { return mShown; }
    QMenu* optionsMenu() const { return mOptionsMenu; }

    // ---- Test seams
    // Called instead of the web-search plugin with its name, words and language.
    std::function<void(const QString& plugin, const QStringList& words, const QString& language)> testOnlyPluginSearch;

    // ---- The controls, named as designed
    TopHeaderView* TopHeaderView1() const { return mTopHeaderView1; }
    QLabel* LabelForm() const { return mLabelForm; }
    ZNTProgressWheel* ProgressSearch() const { return mProgressSearch; }
    ZNTButtonIconView* ZNTButtonOptions() const { return mZNTButtonOptions; }
    ZNTButtonIconView* ZNTButtonImport() const { return mZNTButtonImport; }
    ZNTButtonIconView* ZNTButtonClose() const { return mZNTButtonClose; }
    ZNTComboTextField* BookRating() const { return mBookRating; }
    QLabel* LabelTitle() const { return mLabelTitle; }
    QLabel* LabelRating() const { return mLabelRating; }
    QLabel* LinkIcon(int index) const { return index >= 0 && index < kLinkIconCount ? mLinkIcons[index] : nullptr; }
    QLabel* LabelTitleSort() const { return mLabelTitleSort; }
    QLineEdit* TextTitle() const { return mTextTitle; }
    QLineEdit* TextTitleSort() const { return mTextTitleSort; }
    QLabel* HeaderIcon() const { return mHeaderIcon; }
    QComboBox* ComboAccrualPolicy() const { return mComboAccrualPolicy; }
    QLabel* LabelAccrualPolicy() const { return mLabelAccrualPolicy; }
    QComboBox* ComboAccrualPeriodicity() const { return mComboAccrualPeriodicity; }
    QLabel* LabelAccrualPeriodicity() const { return mLabelAccrualPeriodicity; }
    QLabel* LabelKeywords() const { return mLabelKeywords; }
    QLabel* LabelSynopsis() const { return mLabelSynopsis; }
    ZNTCoreList* ListNotes() const { return mListNotes; }
    QLabel* LabelIdentifierISSN() const { return mLabelIdentifierISSN; }
    QLineEdit* TextIdentifier() const { return mTextIdentifier; }
    QLabel* NetworkIcon() const { return mNetworkIcon; }
    SegmentedControl* BtnNotes() const { return mBtnNotes; }
    SegmentedControl* BtnLocation() const { return mBtnLocation; }
    TextEditorView* TextSynopsis() const { return mTextSynopsis; }
    BookCoverWell* CollectionCover() const { return mCollectionCover; }
    LabelLocation* LabelWeb1() const { return mLabelWeb1; }

private:
    void pp_build();
    void pp_wire();
    void pp_setTabOrder();
    void p_initLists();
    void p_collectionChanged();
    void pp_headerIcon(const QImage& cover);
    void pp_showNotes(const QList<DBAnnotationsRef>& notes, bool append);
    void pp_showLocation(const DBLocationRef& location);
    // The values of source into the controls (an imported form, what a
    // search applied to the copy); combined mode takes only rating,
    // status, periodicity and notes.
    void pp_takeValues(const AppBookCollection& source);
    void pp_readShowing();
    // The fields' values, without the notes.
    CollectionFormValues pp_fieldValues() const;
    void pp_removeNote();
    void pp_editNote();
    void pp_notesSelectionChanged();
    void pp_runPlugin(const QString& plugin, const QStringList& words);

    QList<AppBookCollectionRef> mCollections;
    QList<AppBookRef> mBooksForCollection;
    AppBookCollectionRef mSearchCopy;
    bool mmHasComics = false;
    CollectionFormValues mShown;
    DBLocationRef mShownLocation;
    bool mCoverChanged = false;
    int mFilling = 0;                                // >0 while the form sets its controls
    quint64 mGeneration = 0;                         // the refill an answer must match
    QMenu* mOptionsMenu = nullptr;

    TopHeaderView* mTopHeaderView1 = nullptr;
    QLabel* mLabelForm = nullptr;
    ZNTProgressWheel* mProgressSearch = nullptr;
    ZNTButtonIconView* mZNTButtonOptions = nullptr;
    ZNTButtonIconView* mZNTButtonImport = nullptr;
    ZNTButtonIconView* mZNTButtonClose = nullptr;
    ZNTComboTextField* mBookRating = nullptr;
    QLabel* mLabelTitle = nullptr;
    QLabel* mLabelRating = nullptr;
    std::array<QLabel*, kLinkIconCount> mLinkIcons{};
    QLabel* mLabelTitleSort = nullptr;
    QLineEdit* mTextTitle = nullptr;
    QLineEdit* mTextTitleSort = nullptr;
    QLabel* mHeaderIcon = nullptr;
    QComboBox* mComboAccrualPolicy = nullptr;
    QLabel* mLabelAccrualPolicy = nullptr;
    QComboBox* mComboAccrualPeriodicity = nullptr;
    QLabel* mLabelAccrualPeriodicity = nullptr;
    QLabel* mLabelKeywords = nullptr;
    QLabel* mLabelSynopsis = nullptr;
    ZNTCoreList* mListNotes = nullptr;
    QLabel* mLabelIdentifierISSN = nullptr;
    QLineEdit* mTextIdentifier = nullptr;
    QLabel* mNetworkIcon = nullptr;
    SegmentedControl* mBtnNotes = nullptr;
    SegmentedControl* mBtnLocation = nullptr;
    TextEditorView* mTextSynopsis = nullptr;
    BookCoverWell* mCollectionCover = nullptr;
    LabelLocation* mLabelWeb1 = nullptr;
};
