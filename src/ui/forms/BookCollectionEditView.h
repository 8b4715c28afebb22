#pragma once
// BookCollectionEditView: the popover editor of the collections (series) a
// book belongs to and of its number in each, shown in a ZNTPopupView beside
// the form's collection field. One row per collection (the row's tag, an
// AppBookCollection, is the truth; the two cells show it): the title, which
// only a collection not yet stored lets the person type, and the number
// ("Nr."), a number from -1 up, a fraction allowed (-1: none yet, the commit then takes the
// collection's highest number plus 1).
//
//   ListCollections  ZNTCoreList, "Collections" 80% and "Nr."  0, 37, 452 x 163  all four edges
//   BtnCollections   SegmentedControl type 2, "add", "minus"   1, 2, 48 x 18     left, top
//   SBtnCommit, SBtnClose                                       388 and 417, 2    (PopoverFieldEditor)
//
// Rules:
//  1. The book's collections and the library's collection titles are read
//     on a reader of its library (AppLibraryReaders); the list fills when
//     they come. A book that is not valid or not stored in a library gives
//     an empty list and no completion.
//  2. A title cell completes itself on every printable character typed at
//     its end (CompletingTitleField): the typed text (in the person's own
//     letter case) is looked up among the library's titles, and the first
//     title starting with it (letter case ignored) is shown, the remainder
//     selected; with none, the typed text is shown.
//  3. The number cell takes only a number from -1 up, with a fraction of up
//     to six digits ("2.5"; "12abc" cannot be typed); an empty cell stands
//     for -1.
//  4. Commit: the memberships are made to match the rows on a writer of the
//     book's library (AppLibraryWriter), in one transaction, the buttons off
//     meanwhile. When something changed, "changedBookCollections" is posted
//     with Pair(the very book handed in, the rows' collections); an
//     unchanged set posts nothing. Either way the popover closes. A failure
//     is reported (the error-report service) and the editor stays open with
//     the edits. Close commits nothing.
// Event-loop thread only; Qt owns it through its parent.

#include "library/AppLibraryStatus.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "ui/forms/PopoverFieldEditor.h"

#include <QLineEdit>
#include <memory>

class AppLibraryReaders;
class AppLibraryWriter;
class SegmentedControl;
class ZNTCoreList;

// The edit field of a cell: it completes a title (rule 2) when given
// complete, and keeps Return, which ends the edit, from reaching the list.
class CompletingTitleField : public QLineEdit {
    Q_OBJECT
public:
    explicit CompletingTitleField(QWidget* parent = nullptr) : QLineEdit(parent) {}
    // The completion of what was typed; returns it unchanged for none.
    std::function<QString(const QString& typed)> complete;
    QString typed() const { return mTyped; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString mTyped;                                  // what the person typed, without the completed rest
};

class BookCollectionEditView : public PopoverFieldEditor {
    Q_OBJECT
public:
    static const Frame kFrame;

    explicit BookCollectionEditView(QWidget* parent = nullptr);
    ~BookCollectionEditView() override;

    AppBookRef book() const { return mSourceBook; }
    void setBook(const AppBookRef& book);

    ZNTCoreList* ListCollections() const { return mListCollections; }
    SegmentedControl* BtnCollections() const { return mBtnCollections; }
    // The rows' collections, in row order.
    QList<AppBookCollectionRef> listedCollections() const;
    // The library's titles completion draws on, ascending.
    QStringList collectionNames() const { return mListOfCollections; }
    bool isLoading() const { return mLoading; }
    bool isCommitting() const { return mCommitting; }

    // The first of names (in their order) that starts with typed, letter
    // case ignored; typed itself for none or an empty text.
    static QString closestCollectionName(const QString& typed, const QStringList& names);

    void p_addCollection(const AppBookCollectionRef& collection);
    void p_remove();

protected:
    bool onCommit() override;

private:
    void p_bookChanged();
    void p_committed(bool ok, bool changed, AppLibraryStatus::Code code, const QList<AppBookCollectionRef>& rows,
                     const QList<AppBookCollectionRef>& written);
    void pp_showRow(int row);
    void pp_cellEdited(qint64 row, qint64 column);
    void pp_setBusy(bool busy);

    AppBookRef mSourceBook;
    QString mBookLanguage;
    QStringList mListOfCollections;
    bool mLoading = false;
    bool mCommitting = false;
    quint64 mGeneration = 0;
    std::shared_ptr<AppLibraryReaders> mReaders;
    std::shared_ptr<AppLibraryWriter> mWriter;
    ZNTCoreList* mListCollections = nullptr;
    SegmentedControl* mBtnCollections = nullptr;
};
