#pragma once
// BookContributorView: the form of one contributor of the library, an
// author or a publisher: name, sort name, description, portrait and web
// page. 680 x 521 over the tiled "bookFormBck" picture, its controls as
// designed (names below are the design's; the resize behaviour follows each
// control's locks, tab order the design's tab indexes). The frame, the
// popover, the work off the interface thread, the form files and the drops
// are RecordFormView's.
//
// Showing (setCurrentContributor, also the same one again, or none): the
// controls are emptied, then filled from the contributor in this order:
// title ("Author Form" for the role "aut" in any letter case, else
// "Publisher Form"), the empty well's placeholder ("authorplaceholder" for
// an author, else "dottedrect"), the portrait, name, sort name, description
// and web page; then the header icon follows the portrait and the remove
// segment is on exactly when a web page is shown. A portrait the
// contributor does not hold yet is read on the reader and shown when it
// comes (unless another contributor is shown by then). Unsaved edits go.
//
// Commit (p_doUpdate): without a library or a contributor the form closes.
// An empty name is refused with a message (nothing written, the form
// stays). Otherwise a copy of the contributor carrying the edits (name and
// sort trimmed, the description as RTF, the web page shown) is written on
// the library's writer in one transaction; the portrait only when the well
// holds another picture than the one the form put there (an emptied well
// drops the stored picture; an untouched one is not written again). Then
// the contributor shown takes the saved values and ids, "contributorChanged"
// is posted (sender the library, data the contributor) and the form
// closes. A failed write says why and leaves the form open with its edits,
// nothing stored.
//
// Notifications (handleNotification):
//  - "contributorimageChanged" / "contributorChanged" with a Pair whose
//    left is the contributor shown (the very object) or the search copy
//    (searchCopy()): a picture on the right goes into the well; anything
//    else refills name, sort name, description and web page from that
//    object. Consumed.
//  - From the form's own popover editor: "locationchanged" shows the
//    location (none clears it; the remove segment follows); any other name
//    is consumed without effect.
//  - Anything else (a commit's own post, another form's editor) is not
//    consumed.
//
// Form files: pp_exportForm writes what the form shows (name trimmed; the
// sort name, or the name when empty; the role shown) into the chosen folder
// (a file stands for its folder), asking before it replaces a file; a
// failed write is reported. pp_importForm reads a ".fvcnt" on a worker; a
// file of another kind or role, unreadable, or holding a value of the
// wrong kind changes nothing; else portrait (when the file has one), name,
// sort name, description and web page (when it has one) are shown. Nothing
// is stored until the commit.
//
// Options menu and web searches (BookContributorViewSearch.cpp), each for
// the name as typed: Search On Web (the web-search plugin, the name in
// quotes), Search On Wikipedia (the page found is posted as
// "showURLRequired", sender the form, with whether Alt is held when it is
// found; none found: nothing), and p_searchOnCloud's "searchlibrarything"
// and "searchgoodreads" (no menu entry leads to them): the author record
// replaces the description, gives the web page when it names one and, from
// GoodReads, the portrait (stored at the commit); nothing found changes
// nothing. They run one at a time on the form's look-up, the wheel turning
// meanwhile (not for the web search); a request while one runs is dropped.
// Search Metadata On Web and Search Image On Web run the search timer
// (targets 6, 4) on searchCopy(), a copy carrying the typed name, one at a
// time; with results the modal results window shows them and what it
// applies to the copy fills the controls; the record itself changes only
// at the commit. Closing the form cancels every search.
//
// Drops on the form, the name field, the description and the portrait
// reach p_handleDrop (never those on the sort name): text replaces the
// description, else the first file is imported.
//
// Event-loop thread only; Qt owns the form through its window.

#include "model/book/AppBookContributor.h"
#include "ui/forms/ContributorWebLookup.h"
#include "ui/forms/RecordFormView.h"
#include "ui/shared/MenuItem.h"

class BookCoverWell;
class LabelLocation;
class QAction;
class QLabel;
class QLineEdit;
class SegmentedControl;
class TextEditorView;
class TopHeaderView;
class ZNTButtonIconView;
class ZNTProgressWheel;

class BookContributorView : public RecordFormView {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{680, 521};

    explicit BookContributorView(const AppDatabaseRef& library, QWidget* parent = nullptr);
    ~BookContributorView() override;

    AppBookContributorRef currentContributor() const { return mContributor; }
    void setCurrentContributor(const AppBookContributorRef& contributor);

    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override;
    void p_handleDrop(const QMimeData& item, Qt::DropAction action) override;

    // ---- Commands
    void p_doUpdate();
    void p_EditLocation();
    void pp_exportForm(const FolderItem& folder) override;
    void pp_importForm(const FolderItem& file) override;
    // Asks for a folder ("Export Form") or a form file ("Import Form"), then
    // exports or imports; a cancelled dialog does nothing more.

    // ---- The options menu and the web searches
    void ZNTButtonOptions_Open();
    void ZNTButtonOptions_Action(QAction* item);
    void p_searchOnCloud(const QVariant& tag);
    void pp_webSearch(qint64 target);
    void p_webSearchCompleted(qint64 count);
    void pp_searchCloudLibraryThing();
    void pp_searchCloudGoodReads();
    // The copy a background search runs on (none before the first search).
    AppBookContributorRef searchCopy() const { return mSearchCopy; }
    // The options menu's entries, in order; separators are "-" without a tag.
    static QList<MenuItemRef> optionsMenuEntries();
    // The form's web look-up, made on first use; closing the form cancels it.
    ContributorWebLookup* webLookup();

    // The controls as they show: what a commit or an export reads.
    QString shownName() const;
    QString shownSort() const;

    // ---- The controls, named as designed
    TopHeaderView* TopHeaderView1() const { return mTopHeaderView1; }
    QLabel* LabelForm() const { return mLabelForm; }
    ZNTProgressWheel* ProgressSearch() const { return mProgressSearch; }
    ZNTButtonIconView* ZNTButtonImport() const { return mZNTButtonImport; }
    ZNTButtonIconView* ZNTButtonClose() const { return mZNTButtonClose; }
    ZNTButtonIconView* ZNTButtonOptions() const { return mZNTButtonOptions; }
    QLabel* LabelTitle() const { return mLabelTitle; }
    QLabel* LabelTitleSort() const { return mLabelTitleSort; }
    QLineEdit* TextTitle() const { return mTextTitle; }
    QLineEdit* TextTitleSort() const { return mTextTitleSort; }
    QLabel* HeaderIcon() const { return mHeaderIcon; }
    QLabel* LabelSynopsis() const { return mLabelSynopsis; }
    QLabel* NetworkIcon() const { return mNetworkIcon; }
    SegmentedControl* BtnLocation() const { return mBtnLocation; }
    TextEditorView* TextSynopsis() const { return mTextSynopsis; }
    BookCoverWell* ContributorCover() const { return mContributorCover; }
    LabelLocation* LabelWeb1() const { return mLabelWeb1; }

    // The header icon's picture (the portrait or the role's picture, fitted).
    QImage headerIconPicture() const { return mHeaderPicture; }

protected:
    void pp_closing() override;

private:
    // Building (BookContributorView.cpp)
    void pp_build();
    void pp_wire();
    void pp_setTabOrder();

    // Showing (BookContributorView.cpp)
    void p_DataChanged();
    void pp_showPortrait(const QImage& picture);
    void p_imageChanged(const QImage& picture);
    void pp_portraitChanged(const QImage& picture);
    void pp_showRecord(const AppBookContributor& contributor);
    void pp_showLocation(const DBLocationRef& location);

    // Saving, popover and form files (BookContributorViewSave.cpp)
    void pp_saved(const AppBookContributorRef& copy);

    // The web look-ups (BookContributorViewSearch.cpp)
    void pp_lookUp(ContributorWebLookup::Kind kind);
    void pp_cancelLookUp();
    void pp_pageFound(const QString& address);
    void pp_authorFound(const ContributorWebLookup::AuthorFound& found);

    AppBookContributorRef mContributor;
    ContributorWebLookup* mLookup = nullptr;         // made on first use; the form owns it
    AppBookContributorRef mSearchCopy;               // the background searches' (cf. pp_webSearch)
    qint64 mShownPortrait = 0;                       // cacheKey of the picture the form put in the well
    // The record's fields as the form showed them: a commit writes nothing
    // when the fields still read so, and an untouched description is
    // written back as stored (the editor would hand its own rich text).
    struct Shown {
        QString name, sort, description;
        DBLocationRef location;
    } mShown;
    quint64 mGeneration = 0;                         // the showing a portrait read must match
    int mFilling = 0;
    QImage mHeaderPicture;

    TopHeaderView* mTopHeaderView1 = nullptr;
    QLabel* mLabelForm = nullptr;
    ZNTProgressWheel* mProgressSearch = nullptr;
    ZNTButtonIconView* mZNTButtonImport = nullptr;
    ZNTButtonIconView* mZNTButtonClose = nullptr;
    ZNTButtonIconView* mZNTButtonOptions = nullptr;
    QLabel* mLabelTitle = nullptr;
    QLabel* mLabelTitleSort = nullptr;
    QLineEdit* mTextTitle = nullptr;
    QLineEdit* mTextTitleSort = nullptr;
    QLabel* mHeaderIcon = nullptr;
    QLabel* mLabelSynopsis = nullptr;
    QLabel* mNetworkIcon = nullptr;
    SegmentedControl* mBtnLocation = nullptr;
    TextEditorView* mTextSynopsis = nullptr;
    BookCoverWell* mContributorCover = nullptr;
    LabelLocation* mLabelWeb1 = nullptr;
};
