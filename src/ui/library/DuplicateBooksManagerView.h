#pragma once
// DuplicateBooksManagerView: the pane an import puts in front of the person
// when some of its books have titles like books the library already holds.
// The left list shows each new book with a check box, the right list the
// stored books that matched the selected one. Import brings the ticked books
// into the library on the pane's worker; Cancel closes the pane and imports
// none of them. 958 x 556; hosted in a sheet (DuplicateBooksManaging) or
// directly in a library window.
//
// Rows paint from what was taken of the books (text, kind icon, cover
// source) when each row was first shown or its book went to the import,
// never from the books themselves, which the import's worker changes: "T
// (A,B)" ("T" without authors) after a 46 x 46 picture at the row's left
// (the text at 50), the picture being the cover fitted and centred (a
// placeholder cover, 10 pixels or less on a side, is none: the book's
// default cover, as on the shelf), else the book's kind icon; a selected
// row is drawn in the highlight colour. Covers are drawn on workers (stored covers through read-only
// connections of their own) and kept for the rows lately in view; a row
// whose cover is not ready yet shows its kind icon.
//
// Import with no row ticked says so (an alert) and leaves the choice open.
// Import: the ticked books, last row first, go to the import job
// (AppImportJob, BooksCopyToLibraryThread) without its duplicate check,
// with the preferences "copyFiles" and "moveToTrash" read when Import is
// pressed. The label shows "Importing Metadata for N books into
// database...", then "Copying T…" per book. When the run has ended the job
// records the library's import date, posts "importBooks" once with the
// stored books' ids and reports the failures once; the pane is dismissed. Import
// and Cancel do nothing while the run goes on; a manager that goes during
// the run stops it after the book being stored, and what went in is
// recorded and announced all the same.
//
// Event-loop thread only, except the run.

#include "core/Pair.h"
#include "core/gui/ZNTGUIUtilities.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"
#include "database/records/DBResourceFormat.h"
#include "platform/gui/ZNTContainerControl.h"
#include "services/import/AppImportJob.h"
#include "ui/controls/ZNTControlLocks.h"

#include <QCache>
#include <QImage>
#include <QSet>
#include <memory>

class AppLibraryReaders;
class QLabel;
class QPushButton;
class TopHeaderView;
class ZNTCoreList;
class ZNTProgressWheel;

class DuplicateBooksManagerView : public ZNTContainerControl {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{958, 556};
    static constexpr int kRowHeight = 48;

    explicit DuplicateBooksManagerView(QWidget* parent = nullptr);
    ~DuplicateBooksManagerView() override;

    // pairs: left an AppBook (objectVariant), right a QVariantList of stored
    // AppBooks. Adds a row per pair and selects row 0; nothing without a library.
    void setup(const QList<Pair>& pairs, const AppDatabaseRef& library, bool forcedCopy);
    void pp_dismiss();
    void p_handleProgressGUI(bool show);
    void p_displayStoredBooks(const QList<AppBookRef>& books);
    void pp_importBooksAsync();
    void pp_importBooksPostProc(const AppImportJob::Outcome& outcome);

    // The job's storing step (a stand-in in tests); the application's by default.
    void setImportRun(AppImportJob::Store run) { mImportJob->setStore(std::move(run)); }

    // What a row shows: its text.
    QString rowText(const ZNTCoreList* list, int row) const;
    // The kind icon of a book: "mycollection" with two formats or more,
    // else "mypdf", "mycomics" or "mybooks" by its record's kind.
    static QString kindIconName(const AppBookRef& book);
    // "T (A,B)": the title and the authors joined by ","; "T" without authors.
    static QString rowTextFor(const AppBookRef& book);
    // Covers asked for and not yet drawn.
    int picturesPending() const { return int(mPicturesPending.size()); }

    bool forcedCopy() const { return mmForcedCopy; }
    // The ids of the books the last run stored, in their order.
    const QList<qint64>& importedIDs() const { return mmImportedIDs; }
    bool isCopying() const;
    // How many runs have ended (their post-processing done).
    int runsEnded() const { return mRunsEnded; }

    ZNTCoreList* ListDuplicates() const { return mListDuplicates; }
    ZNTCoreList* ListBooksStored() const { return mListBooksStored; }
    QPushButton* BtnImport() const { return mBtnImport; }
    QPushButton* BtnCancel() const { return mBtnCancel; }
    QLabel* LabelDupMessage() const { return mLabelDupMessage; }
    QLabel* CopyLabel() const { return mCopyLabel; }
    ZNTProgressWheel* CopyProgress() const { return mCopyProgress; }
    TopHeaderView* TopHeaderView1() const { return mTopHeaderView1; }
    AppImportJob* BooksCopyToLibraryThread() const { return mImportJob; }   // the import job

protected:

private:
    // What a row paints, taken when the row is made.
    struct RowLook {
        QString text;
        QString iconName;
        qint64 storedID = 0;                         // a stored book: its cover is read from the library
        qint64 pictureID = 0;
        std::optional<QByteArray> cover;             // the record's own cover
        AppBookRef coverStandIn;                     // a copy of title, authors and kind for a default cover
    };
    using RowLookRef = std::shared_ptr<const RowLook>;

    static RowLookRef pp_lookOf(const AppBookRef& book);
    static QString pp_kindIconName(const AppBook& book, const QList<DBResourceFormatRef>& formats);
    RowLookRef pp_look(const ZNTCoreList* list, int row) const;
    bool pp_paintCell(ZNTCoreList* list, ZNTGUIUtilities::GraphicsContext& g, qint64 row, qint64 column);
    QImage pp_picture(const RowLookRef& look);
    void pp_pictureArrived(const RowLook* look, const QImage& picture);
    static QImage pp_kindIcon(const QString& name);

    void pp_importReport(const AppImportJob::Report& report);

    AppDatabaseRef mSourceDB;
    bool mmForcedCopy = false;
    QList<qint64> mmImportedIDs;
    int mRunsEnded = 0;

    mutable QList<RowLookRef> mLeftLooks;            // by row of ListDuplicates; none until first needed
    QList<RowLookRef> mRightLooks;                   // by row of ListBooksStored
    QHash<const AppBook*, RowLookRef> mStoredLooks;  // stored books shown so far (they live in the pairs)
    QCache<const RowLook*, QImage> mPictures{256};   // fitted covers of the rows lately in view
    QSet<const RowLook*> mPicturesPending;
    std::unique_ptr<AppLibraryReaders> mReaders;     // stored covers
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);

    ZNTControlLocks* mLocks = nullptr;               // the view's own, made with it
    ZNTCoreList* mListDuplicates = nullptr;
    TopHeaderView* mTopHeaderView1 = nullptr;
    QPushButton* mBtnCancel = nullptr;
    QLabel* mLabelDupMessage = nullptr;
    QPushButton* mBtnImport = nullptr;
    ZNTCoreList* mListBooksStored = nullptr;
    ZNTProgressWheel* mCopyProgress = nullptr;
    QLabel* mCopyLabel = nullptr;
    AppImportJob* mImportJob = nullptr;
};
