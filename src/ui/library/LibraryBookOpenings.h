#pragma once
// LibraryBookOpenings: what a library window's book commands open outside
// the window's own views: the import pane and the cloud browser for an
// import, the reader, the cover saved as a picture, the dialog that adds a
// file to a book, the language chooser of a further file, and the drag of
// books out of the window. Each ends in a service the shell installs
// (AppShell, CloudStorage, BookReading) or in the services' own dialogs;
// with none installed a request does nothing.
//
// A child of its window. The openings themselves are virtual so that a test
// can stand in for those of a window (LibraryViewerWind::testOnlySetBookOpenings)
// and see the requests; beginImport() and addFileTo(), which decide what
// opens, are not, and a stand-in sees the openings they lead to.
//
// Event-loop thread only.

#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QObject>
#include <QSize>
#include <QVariant>
#include <functional>

class QDrag;
class QWidget;

class LibraryBookOpenings : public QObject {
public:
    // window: the dialogs' and panes' parent.
    explicit LibraryBookOpenings(QWidget* window);

    // Set by the window: the library an import goes into (none before a
    // load); what an import does first (the focus drops, a list query
    // stops); the size of the window's content area. Defaults: none,
    // nothing, the window's size.
    std::function<AppDatabaseRef()> library;
    std::function<void()> importStarting;
    std::function<QSize()> windowSize;

    // kind: the import location; source: a folder, a file, records or none.
    // Kinds 2 and 3 open the cloud browser of that connection, any other
    // the import pane.
    void beginImport(const QVariant& source, qint64 kind);
    // A further file for book (read in full first when it is basic).
    void addFileTo(const AppBookRef& book);
    // The chooser of a further file's language for book, centred on content.
    void showLanguageChooser(const AppBookRef& book, QWidget* content);

    // The pane that imports into library, window-modal, at size.
    virtual void showImportPane(const AppDatabaseRef& library, qint64 kind, const QVariant& source, const QSize& size);
    // The cloud browser of the connection of kind 2 or 3, as a sheet at size.
    virtual void showCloudBrowser(qint64 kind, const QSize& size);
    // The book in the reader, through the installed BookReading.
    virtual void read(const AppBookRef& book);
    // The cover saved as a picture of format.
    virtual void exportCover(const AppBookRef& book, const QString& format);
    // The dialog that adds a file to book (read in full).
    virtual void addFileDialog(const AppBookRef& book);
    // Runs a drag of books out of the window (Qt deletes it when it is over).
    virtual void startDrag(QDrag* drag);

private:
    QWidget* const mWindow;
};
