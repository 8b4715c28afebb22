#pragma once
// Helpers of the book-service tests (further formats, translated files):
// the book-file fixture with a dialog answerer installed, the services with
// their preferences and lists, a library whose writes record their thread,
// and the stored formats of a book read back through a new connection.

#include "BookFilesTestSupport.h"

#include "base/AppFileTypes.h"
#include "services/AppBookServices.h"
#include "core/gui/DialogService.h"

#include <QThread>
#include <atomic>

// Answers the file dialogs with the files it is given (none: cancelled),
// keeping each request.
class Answerer final : public DialogService {
public:
    void showAlert(const Alert&) override {}
    QStringList chooseFiles(const FileRequest& request) override
    {
        requests.append(request);
        return files;
    }
    QList<FileRequest> requests;
    QStringList files;
};

// The window's library: counts its format writes and the threads they ran on.
class WindowLibrary final : public AppDatabase {
public:
    bool updateBookFormats(const AppBookRef& book) override
    {
        record();
        return AppDatabase::updateBookFormats(book);
    }
    QList<bool> updateBooksFormats(const QList<AppBookRef>& books) override
    {
        record();
        return AppDatabase::updateBooksFormats(books);
    }
    std::atomic<int> writes{0};
    std::atomic<int> writesOffItsThread{0};
    QThread* home = QThread::currentThread();

private:
    void record()
    {
        ++writes;
        if (QThread::currentThread() != home)
            ++writesOffItsThread;
    }
};

class BookServicesTest : public BookFilesTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The services with copyFiles as given, renaming on, no trash.
    AppBookServices services(bool copyFiles = true) const;
    // The dialog form, answered with files, waited for; its outcome.
    bool addByDialog(const AppBookRef& book, const QStringList& files, bool copyFiles = true);
    bool addLocalizedByDialog(const AppBookRef& book, const QString& code, const QStringList& files,
                              bool copyFiles = true);
    // The book's stored formats, read through a new connection: one entry
    // per format, the main one first and marked "*", as
    // "format[language]=place:bytes" where place is "lib" for a file in the
    // book's folder below "Books", "src" for a file elsewhere, and bytes the
    // file's content ("-" when it is missing). Ordinary formats sorted after
    // the main one, translations after them in stored order.
    QStringList storedFormats(const AppBookRef& book) const;
    // Files below "Books" other than the metadata files.
    QStringList bookFiles() const;
    // Notes of copies left in the library (none after a finished call).
    QStringList pendingNotes() const;

    std::shared_ptr<Answerer> answerer = std::make_shared<Answerer>();
    std::shared_ptr<DialogService> previousDialogs;
    std::shared_ptr<AppLocalizedLists> lists;
    std::shared_ptr<WindowLibrary> window;           // db, as the window's library
};
