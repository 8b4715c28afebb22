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
#include "model/book/ImportRequest.h"

#include <QObject>
#include <QSize>

class QDrag;
class QWidget;

// What the window's other pieces call on its openings: the import a drop
// or a look-up begins, the reader and the drag out the books' events ask for.
class LibraryBookOpeningsCalls {
public:
    // The cloud kinds open the cloud browser of that connection, any other
    // the import pane with the request.
    virtual void beginImport(const ImportRequest& request) = 0;
    // The book in the reader, through the installed BookReading.
    virtual void read(const AppBookRef& book) = 0;
    // Runs a drag of books out of the window (Qt deletes it when it is over).
    virtual void startDrag(QDrag* drag) = 0;

protected:
    ~LibraryBookOpeningsCalls() = default;
};

class LibraryBookOpenings : public QObject, public LibraryBookOpeningsCalls {
public:
    // What an import asks of the window.
    class Host {
    public:
        virtual ~Host() = default;
        // The library an import goes into; none before a load.
        virtual AppDatabaseRef libraryForImport() = 0;
        // What an import does first (the focus drops, a list query stops).
        virtual void importStarting() = 0;
        // The size of the window's content area.
        virtual QSize windowSize() = 0;
    };

    // window: the dialogs' and panes' parent; host: the window's, which
    // outlives this.
    LibraryBookOpenings(QWidget* window, Host& host);
    Host& host() const { return mHost; }

    void beginImport(const ImportRequest& request) final;
    // A further file for book (read in full first when it is basic).
    void addFileTo(const AppBookRef& book);
    // The chooser of a further file's language for book, centred on content.
    void showLanguageChooser(const AppBookRef& book, QWidget* content);

    // The pane that imports into library, window-modal, at size.
    virtual void showImportPane(const AppDatabaseRef& library, const ImportRequest& request, const QSize& size);
    // The cloud browser of the connection of kind (Dropbox, GoogleDrive), as a sheet at size.
    virtual void showCloudBrowser(ImportSource kind, const QSize& size);
    void read(const AppBookRef& book) override;
    // The cover saved as a picture of format.
    virtual void exportCover(const AppBookRef& book, const QString& format);
    // The dialog that adds a file to book (read in full).
    virtual void addFileDialog(const AppBookRef& book);
    void startDrag(QDrag* drag) override;

private:
    QWidget* const mWindow;
    Host& mHost;
};
