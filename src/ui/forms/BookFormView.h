#pragma once
// BookFormView: the form in which the person edits the metadata of one
// library book (single mode) or of several at once (combined mode), steps
// through the browsing view's books and commits. 1059 x 731 over the tiled
// "bookFormBck" picture, its 58 controls as designed (names below are the
// design's; the resize behaviour follows each control's locks, tab order
// follows the design's tab indexes).
//
// A RecordFormView: the frame, the popover, the reads on its own reader,
// the writes on its own writer, the registration with the application's
// notification centre while shown and the closing are the record forms'.
//
// Lifecycle: made with the library and the browsing view it steps through
// (may be none). editBooks() with books already read in full; or
// editSelection() with a selection's summary (read from the library's rows
// on a worker: no book of it is made but the first, read in full), which
// the form shows in combined mode as it shows several books: saving reads
// the selection's books afresh on the writer. Closing also
// stops its searches and closes the drawn popup. The form takes no drops
// itself (its cover well takes pictures).
//
// Rules:
//  1. The interface thread never reads the library or the disk here: the
//     choice lists, the book's collections, the default language of a book
//     without one, the cover file, the next book, the report's records (which
//     list the books' files) and the files Show On Disk reveals are read on
//     a reader, the controls filling as the answers come (an answer for books
//     no longer shown is dropped); saving and format removal run on the
//     writer.
//  2. Filling writes nothing into the books. The values shown are kept
//     (BookFormValues) and saving writes only what the person changed
//     (BookFormEdits): combined mode shows the type only when every book
//     has it, the mean rating of the rated books, the keywords and notes of
//     all books once each; an undated book shows an empty date.
//  3. Saving: an empty title is refused with a message (nothing written,
//     the form stays). Otherwise the books are read afresh on the writer,
//     the edits applied, and the books, the reviews added in the form and
//     the cover stored in one transaction, which notes them for the next
//     start (storeBooksThenFiles); then each book's metadata.opf and
//     reviews.plist (removed when no review is left) are rewritten, and
//     cover.jpg only after a changed cover (a new book: its folder with all
//     of them). Stored books go by their ids, all or none (BookFormSave:
//     one transaction, read and edited a slice at a time); over more than a
//     slice the progress shows over the form with Stop. A stop (or the form
//     closing) before the commit leaves every book as it was; after it, the
//     books' files not written yet are left to the next save or start. A
//     refusal is told with its cause in words and the form stays open, the
//     database unchanged; a stop says which of the two it was. The saved books
//     are posted as "changedBooks" (sender the library, data their ids),
//     the form open or not. A new book then posts "addedBooks" (sender the
//     library, data the stored book) and the form closes; otherwise Alt
//     held closes it; a selection (combined mode) stays in the form, read
//     afresh, and the browsing view's selection is left as it is; one book
//     steps to the next book (closing at the last).
//  4. Stepping and refills drop unsaved edits (a refill of the same books
//     keeps the citation data committed in its form).
//  5. The small editors never write the book: they post their result, which
//     handleNotification takes into the controls (the citation data into
//     the book's record, stored with the next save; identifiers merged
//     without repeats, letter case ignored; "bookidchanged" is never
//     consumed; senders that are not the form's own editors pass on).
//  6. Removing a format asks first, naming the type and the count; the rows
//     go on the writer, then the files inside the library to the Trash.
//     Show On Disk reveals the distinct files in one call.
//  7. Web searches (BookFormViewWebSearch.cpp). Search On Web hands the
//     quoted terms (AppSearchTerms::webSearchTerms over the fields, the
//     stored values where a field is empty) and the language's code to the
//     web-search plugin. Search On Wikipedia looks the title up in the
//     library's default language (read on a reader) on a worker, the wheel
//     turning meanwhile; a page found is posted as "showURLRequired"
//     (sender the form, right value Alt's state); a refill, another search
//     or closing cancels it. The cover and metadata searches run on the
//     form's search timer, one at a time (a request while one runs is
//     dropped), the wheel turning while one runs; one that reached no
//     service says "The services could not be reached." with the reason.
//     They end with a refill or closing; before a metadata search
//     the person's unsaved edits are written into the book (not stored), so
//     that the refill after found data is taken keeps them, and saving then
//     writes the found data with them; a found cover is a changed cover.
//
// Event-loop thread only; Qt owns the form through its window.

#include "library/LibrarySelectionSummary.h"
#include "services/AppWikipediaLookup.h"
#include "ui/forms/BookFormEdits.h"
#include "ui/forms/BookFormSave.h"
#include "ui/forms/RecordFormView.h"

#include <QImage>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>

class AppRemoteMDSearch;
class AppRemoteMDSearchTimer;
class BookCoreHTMLViewer;
class BookCoverWell;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTimer;
class SegmentedControl;
class SQLDateInputField;
class TextEditorView;
class TopHeaderView;
class ZNTButtonIcon;
class ZNTButtonIconView;
class ZNTComboTextField;
class ZNTCoreList;
class ZNTPopupView;
class ZNTProgressOpView;
class ZNTProgressWheel;
class ZNTViewableItemCollector;

class BookFormView : public RecordFormView {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{1059, 731};
    static constexpr int kLinkIconCount = 9;

    BookFormView(const AppDatabaseRef& library, ZNTViewableItemCollector* collector, QWidget* parent = nullptr);
    ~BookFormView() override;

    void editBooks(const QList<AppBookRef>& books);  // empty: nothing changes
    // The stored books of summary (two or more; fewer: nothing changes),
    // first the first of them read in full.
    void editSelection(const AppBookRef& first, std::shared_ptr<const BookSelectionSummary> summary);
    bool isComboMode() const { return mBooks.size() > 1 || mSelection; }
    // The number of books shown.
    qsizetype booksCount() const { return mSelection ? mSelection->count() : mBooks.size(); }
    // The selection shown (none: the books).
    const std::shared_ptr<const BookSelectionSummary>& selection() const { return mSelection; }
    AppBookRef currentBook() const { return mBooks.isEmpty() ? nullptr : mBooks.first(); }
    void setCurrentBook(const AppBookRef& book);     // none: no book
    void reset() { setCurrentBook(nullptr); }
    const QList<AppBookRef>& books() const { return mBooks; }

    bool handleNotification(const QString& name, const QVariant& sender, const QVariant& data) override;

    // ---- Commands (the buttons call these)
    void p_doUpdate(bool closeAfterSaving);
    void stepTo(bool next);
    void p_addNote();
    void p_addKeyword();
    void p_addIdentifier();
    void p_reviewEdit(bool addNew);
    void p_editCollections();
    void pp_editCitation();
    // "searchwikipedia": the encyclopedia; any other tag: the web.
    void p_searchOnWeb(const QVariant& tag);
    // target 1 covers, 2 metadata; option passed on to the search.
    void p_webSearch(qint64 target, bool option);
    void BtnUpdateTitleForSort_Action();
    void optionsAction(QAction* item);
    void pp_cleanupOptionalViews();

    // The options menu as last built (none before), its entries tagged.
    QMenu* optionsMenu() const { return mOptionsMenu; }
    // What the controls read now (as saving reads them).
    BookFormValues currentValues() const;
    const BookFormValues& shownValues() const { return mShown; }

    // The save of stored books under way: its progress view (none when
    // none runs, or when it holds no more than a slice of books).
    ZNTProgressOpView* saveProgress() const;
    // Stops the save under way (its Stop button does the same): before its
    // commit nothing is saved; once committed, the books' files not written
    // yet are left to the next save or start. The form then says which.
    void stopSave();

    // ---- Test seams
    // Books a slice of a save holds (0: BookFormSave::kSlice).
    qsizetype testOnlySaveSlice = 0;
    // Answers the format removal's question (none: the dialog service asks).
    std::function<bool(const QString& message)> testOnlyConfirm;
    // Called with the file list Show On Disk reveals (none: the system does).
    std::function<void(const QList<FolderItem>&)> testOnlyReveal;
    // The cover and metadata searches run on search (stand-in services or
    // adapters) from now on; a running search is aborted first.
    void testOnlyUseSearch(std::unique_ptr<AppRemoteMDSearch> search);
    // The encyclopedia look-up under way (none when none runs).
    AppWikipediaLookup* testOnlyLookup() const { return mLookup; }

    // ---- The controls, named as designed
    // The controls, named as designed: one set for the pieces beside the
    // form and tests (none before the form is made).
    struct Controls {
        TopHeaderView* TopHeaderView1 = nullptr;
        QLabel* HeaderIcon = nullptr;
        ZNTProgressWheel* ProgressSearch = nullptr;
        ZNTButtonIconView* ZNTButtonOptions = nullptr;
        ZNTButtonIconView* ZNTButtonClose = nullptr;
        ZNTButtonIconView* ZNTButtonImport = nullptr;
        ZNTButtonIconView* BtnGoNext = nullptr;
        ZNTButtonIconView* BtnGoPrevious = nullptr;
        QLabel* LabelTitle = nullptr;
        QLineEdit* TextTitle = nullptr;
        QLabel* LabelAuthors = nullptr;
        QComboBox* ComboAuthors = nullptr;
        QLabel* LabelSynopsis = nullptr;
        QComboBox* ComboPublisher = nullptr;
        QLabel* LabelLanguage = nullptr;
        QComboBox* ComboLanguage = nullptr;
        QLabel* LabelType = nullptr;
        QComboBox* ComboType = nullptr;
        QLabel* LabelGenre = nullptr;
        QComboBox* ComboGenre = nullptr;
        BookCoverWell* BookCover = nullptr;
        QLabel* LabelPublisher = nullptr;
        QLabel* LabelPublished = nullptr;
        SQLDateInputField* TextPubDate = nullptr;
        QLabel* LabelCollection = nullptr;
        QComboBox* ComboCollection = nullptr;
        ZNTComboTextField* CollectionIndex = nullptr;
        QLabel* LabelRating = nullptr;
        ZNTComboTextField* BookRating = nullptr;
        QLabel* LabelIdentifiers = nullptr;
        QLineEdit* TextTitleSort = nullptr;
        QLabel* LabelTitleSort = nullptr;
        QLabel* LabelNotes = nullptr;
        QLabel* LabelKeywords = nullptr;
        ZNTCoreList* ListNotes = nullptr;
        ZNTCoreList* ListKeywords = nullptr;
        QLabel* LabelHistory = nullptr;
        ZNTCoreList* ListIdentifiers = nullptr;
        QLabel* LabelSource = nullptr;
        QLineEdit* TextSource = nullptr;
        ZNTButtonIcon* BtnUpdateTitleForSort = nullptr;
        BookCoreHTMLViewer* ReportViewer = nullptr;
        SegmentedControl* BtnIdentifiers = nullptr;
        SegmentedControl* BtnKeywords = nullptr;
        SegmentedControl* BtnNotes = nullptr;
        TextEditorView* TextEditorView1 = nullptr;
        AppRemoteMDSearchTimer* TimerMDWebSearch = nullptr;
        ZNTButtonIcon* BtnReveal = nullptr;
    };
    Controls controls() const;
    QLabel* LinkIcon(int index) const { return index >= 0 && index < kLinkIconCount ? mLinkIcons[index] : nullptr; }
    ZNTPopupView* popupView() const;

protected:
    void pp_opened() override;
    void pp_closing() override;

private:
    struct Answer;

    // Building (BookFormView.cpp)
    void pp_build();
    void pp_wire();
    void pp_setTabOrder();
    QComboBox* pp_combo(const QRect& frame);
    ZNTCoreList* pp_list(const QRect& frame, int locks);

    // Filling (BookFormViewFill.cpp)
    void p_bookChanged();
    void p_initBookControls();
    void p_initLists();
    void pp_fillSingle(const AppBook& book);
    void pp_fillCombined();
    void pp_showCommon(const BookFormCommon& common);
    // The stored ids of the books shown, in their order.
    QList<qint64> pp_storedIDs() const;
    void pp_headerIcon();
    void pp_arrows();
    void p_reportInfo();
    void pp_readShowing(const AppBookRef& book);
    // After a save: the same books shown again, combined, as now stored.
    void pp_showSelectionAgain();
    // The form's controls (not its header, not the save's progress) take no
    // input from a save's start until the books are shown again.
    void pp_holdInput();
    void pp_releaseInput();
    void pp_refocusHeld();                           // the field the person was in, once shown again
    void pp_takeShown();
    void p_initOptionsMenu();

    // Saving (BookFormViewSave.cpp)
    struct Saving;
    void pp_added(const QList<AppBookRef>& stored);
    void pp_saveStored(BookFormEdits edits, QList<DBReviewsRef> newReviews, bool closeAfterSaving);
    void pp_savedStored(const BookFormSave::Outcome& outcome, bool closeAfterSaving);
    // "changedBooks" for the books of ids (sender library), on the event-loop thread.
    static void pp_tellChanged(const AppDatabaseRef& library, const QList<qint64>& ids);

    // Actions (BookFormViewActions.cpp)
    void pp_listSelectionChanged(ZNTCoreList* list);
    void pp_removeSelection(ZNTCoreList* list);
    void pp_editRow(ZNTCoreList* list);
    void pp_handleIdentifiersChanged(const QVariant& data);
    void pp_appendUnlisted(ZNTCoreList* list, const QString& text);
    void pp_removeFormats(const QString& type);
    void pp_showOnDisk();
    void pp_setCover(const QImage& picture);

    // Web searches (BookFormViewWebSearch.cpp)
    void pp_makeSearchTimer(std::unique_ptr<AppRemoteMDSearch> search);
    void TimerMDWebSearch_Action();
    void TimerMDWebSearch_Completed(qint64 found);
    void p_webSearchCompleted(qint64 found);
    void pp_searchTheWeb();
    void pp_searchWikipedia();
    void pp_lookUpPage(const QString& title, const QString& language);
    void pp_cancelLookup();
    // Stops the look-up and a running search (a refill, closing).
    void pp_stopSearches();
    void pp_writeEditsIntoBook();
    // The refill after found data went into the book: the fields show it,
    // saving writes it with the person's edits, a found cover stays.
    void pp_refillWithFoundData();

    ZNTViewableItemCollector* mDataCollector = nullptr;
    QList<AppBookRef> mBooks;
    // A selection shown in combined mode: mBooks holds its first book alone.
    std::shared_ptr<const BookSelectionSummary> mSelection;
    BookFormValues mShown;
    QImage mShownCover;                              // the cover as the reader gave it
    bool mCoverChanged = false;
    // Committed in the citation form, not stored yet; kept in the book's
    // record too, so it lasts through a refill of the same books.
    std::optional<QString> mCitationData;
    bool mListsInited = false;
    bool mSaving = false;
    QList<QPointer<QWidget>> mHeldControls;          // disabled by pp_holdInput
    QPointer<QWidget> mHeldFocus;
    std::shared_ptr<Saving> mSaveRun;                // the save of stored books under way
    int mFilling = 0;                                // >0 while the form sets its controls
    quint64 mGeneration = 0;                         // the refill an answer must match
    QMenu* mOptionsMenu = nullptr;
    QStringList mFormatTypes;                        // the removal entries' types, in menu order
    QHash<QString, int> mFormatCounts;
    quint64 mReportGeneration = 0;                   // the report an answer must match

    TopHeaderView* mTopHeaderView1 = nullptr;
    QLabel* mHeaderIcon = nullptr;
    ZNTProgressWheel* mProgressSearch = nullptr;
    ZNTButtonIconView* mZNTButtonOptions = nullptr;
    ZNTButtonIconView* mZNTButtonClose = nullptr;
    ZNTButtonIconView* mZNTButtonImport = nullptr;
    ZNTButtonIconView* mBtnGoNext = nullptr;
    ZNTButtonIconView* mBtnGoPrevious = nullptr;
    QLabel* mLabelTitle = nullptr;
    QLineEdit* mTextTitle = nullptr;
    QLabel* mLabelAuthors = nullptr;
    QComboBox* mComboAuthors = nullptr;
    QLabel* mLabelSynopsis = nullptr;
    QComboBox* mComboPublisher = nullptr;
    QLabel* mLabelLanguage = nullptr;
    QComboBox* mComboLanguage = nullptr;
    QLabel* mLabelType = nullptr;
    QComboBox* mComboType = nullptr;
    QLabel* mLabelGenre = nullptr;
    QComboBox* mComboGenre = nullptr;
    BookCoverWell* mBookCover = nullptr;
    QLabel* mLabelPublisher = nullptr;
    QLabel* mLabelPublished = nullptr;
    SQLDateInputField* mTextPubDate = nullptr;
    QLabel* mLabelCollection = nullptr;
    QComboBox* mComboCollection = nullptr;
    ZNTComboTextField* mCollectionIndex = nullptr;
    QLabel* mLinkIcons[kLinkIconCount] = {};
    QLabel* mLabelRating = nullptr;
    ZNTComboTextField* mBookRating = nullptr;
    QLabel* mLabelIdentifiers = nullptr;
    QLineEdit* mTextTitleSort = nullptr;
    QLabel* mLabelTitleSort = nullptr;
    QLabel* mLabelNotes = nullptr;
    QLabel* mLabelKeywords = nullptr;
    ZNTCoreList* mListNotes = nullptr;
    ZNTCoreList* mListKeywords = nullptr;
    QLabel* mLabelHistory = nullptr;
    ZNTCoreList* mListIdentifiers = nullptr;
    QLabel* mLabelSource = nullptr;
    QLineEdit* mTextSource = nullptr;
    ZNTButtonIcon* mBtnUpdateTitleForSort = nullptr;
    BookCoreHTMLViewer* mReportViewer = nullptr;
    SegmentedControl* mBtnIdentifiers = nullptr;
    SegmentedControl* mBtnKeywords = nullptr;
    SegmentedControl* mBtnNotes = nullptr;
    TextEditorView* mTextEditorView1 = nullptr;
    AppRemoteMDSearchTimer* mTimerMDWebSearch = nullptr;
    QPointer<AppWikipediaLookup> mLookup;
    quint64 mLookupTicket = 0;                       // the look-up a language answer must match
    ZNTButtonIcon* mBtnReveal = nullptr;
};
