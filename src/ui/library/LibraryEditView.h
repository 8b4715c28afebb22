#pragma once
// LibraryEditView: the pane in which the person edits what a library says
// of itself: its icon, its name and its description, kept in the library's
// settings (info.plist beside the database). The overview hands its system
// popover over to it (the editor becomes the popover's content at 524 x 330);
// Save stores the three values, the settings file written on a worker, and
// closes the host when that reports back; Close closes it and writes nothing.
//
// Saving (shared with the overview's in-place edit, saveLibraryInfo): the
// icon is the well's picture fitted into exactly 128 x 128 (proportions
// kept, centred, transparent around it; an empty well removes the icon),
// the name and the description as typed (the description as plain text).
// The name field shows the library's name as the window title has it; that
// name saved unchanged leaves the stored one as it was.
// A settings file that cannot be written is reported and the pane stays
// open with the edits, so nothing typed is lost.
//
// Closing goes to the host named by nsPopoverRef (a system or a drawn
// popover); without one the pane closes itself.
// Event-loop thread only.

#include "library/AppDatabaseRef.h"
#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/controls/ZNTPopoverable.h"

#include <QImage>

#include <functional>

class BookCoverWell;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;

class LibraryEditView : public ZNTContainerControl, public ZNTPopoverable {
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{524, 330};

    explicit LibraryEditView(QWidget* parent = nullptr);

    AppDatabaseRef source() const { return mmDB; }
    void setSource(const AppDatabaseRef& library);
    QPointer<QObject> nsPopoverRef() const override { return mmPopoverRef; }
    void setNsPopoverRef(const QPointer<QObject>& host) override { mmPopoverRef = host; }

    void pp_save();                                  // closes when the save reports back
    void pp_close();
    bool isSaving() const { return mSaving; }

    // The library's icon, name and description stored from the pane's
    // controls, the settings file written on a worker: done gets true once
    // written; false (and reported) when the file could not be written, the
    // values staying set all the same. done runs on the event loop, and only
    // while context lives; a library without settings gives true at once.
    static void saveLibraryInfo(const AppDatabaseRef& library, const QImage& wellPicture, const QString& name,
                                const QString& description, QObject* context, std::function<void(bool)> done);
    // "genericlibrary" fitted into size: what an empty library well shows.
    static QImage genericLibraryPicture(const QSize& size);
    // The library's stored icon; none when it has none.
    static QImage libraryIcon(const AppDatabaseRef& library);

    BookCoverWell* LibraryIcon() const { return mLibraryIcon; }
    QLineEdit* TextDBName() const { return mTextDBName; }
    QTextEdit* TextDBDescription() const { return mTextDBDescription; }
    QPushButton* BtnEdit() const { return mBtnEdit; }
    QPushButton* BtnClose() const { return mBtnClose; }
    QLabel* LabelName() const { return mLabelName; }
    QLabel* LabelDescription() const { return mLabelDescription; }

protected:

private:
    AppDatabaseRef mmDB;
    QPointer<QObject> mmPopoverRef;
    ZNTControlLocks* mLocks = nullptr;               // the view's own, made with it
    QLabel* mLabelDescription = nullptr;
    QLabel* mLabelName = nullptr;
    QTextEdit* mTextDBDescription = nullptr;
    QLineEdit* mTextDBName = nullptr;
    QPushButton* mBtnEdit = nullptr;
    QPushButton* mBtnClose = nullptr;
    BookCoverWell* mLibraryIcon = nullptr;
    bool mSaving = false;                            // a save is on its worker
};
