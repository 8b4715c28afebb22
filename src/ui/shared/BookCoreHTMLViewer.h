#pragma once
// BookCoreHTMLViewer: the one control that shows the application's read-only
// HTML reports: of a library book, a book file's metadata record, a
// collection, a contributor and the whole library. Each display builds the
// whole page and replaces the one shown before; relativeTo is the file that
// relative references in a page resolve against (the report style sheet).
//
// For now a page shows the item's title only (escaped); the report
// builders fill the page's report section later. A none item shows the
// default report: no title, an empty section.
//
// A QTextBrowser: it runs no scripts, loads nothing from the network and
// follows no link by itself. While it has the focus the Edit menu's copy
// and select-all act on it (and cut, paste and clear do nothing).
// Event-loop thread only.

#include "core/FolderItem.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppBookContributor.h"
#include "ui/shared/MenuCommands.h"

#include <QTextBrowser>

class BookCoreHTMLViewer : public QTextBrowser, public MenuWindow {
    Q_OBJECT
public:
    explicit BookCoreHTMLViewer(QWidget* parent = nullptr);

    // Stored when none, or when it names an existing file that is not a
    // folder; anything else leaves the former one.
    FolderItem relativeTo() const { return mRelativeTo; }
    void setRelativeTo(const FolderItem& file);

    virtual void displayReport(const AppBookRef& book, bool brief, bool showImage);
    virtual void displayReport(const ZNTEBookLib::ZNTEBookRef& record);
    virtual void displayReport(const AppBookCollectionRef& collection, bool brief, bool showImage);
    virtual void displayReport(const AppBookContributorRef& contributor, bool brief, bool showImage);
    virtual void displayReport(const AppDatabaseRef& database, bool brief, bool showImage);
    virtual void defaultStatus();

    const MenuHandlers& menuHandlers() const override { return mHandlers; }

protected:
    // Builds the page of item (none: the default report) and loads it.
    void p_htmlDisplayReport(const QString& title);

private:
    FolderItem mRelativeTo;
    MenuHandlers mHandlers;
};
