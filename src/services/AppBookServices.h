#pragma once
// AppBookServices: the book services that add files to a book of the
// library, for the application object (which forwards to them) and the
// library window's commands:
//  - further formats of a book, chosen by the person (bookDialogAddFile) or
//    made by a conversion (bookAddFileFormats);
//  - a translated version of a book's file (bookDialogAddLocalizationFile),
//    asked for by the language chooser's "localizedFileRequired";
//  - sending a book, or the metadata of books, by mail (bookSendWithMail,
//    bookListSendWithMail, mailAddresses; rules 7-10 below).
// The files go through AppBookFiles (copies into the book's folder) and the
// formats are written with AppDatabase::updateBookFormats.
//
// Rules it keeps:
//  1. Only a book stored in a library database, in its full form, is
//     served; anything else ends quietly (false), without a dialog. A book
//     with its basic information only knows none of its formats: writing
//     its formats would drop the stored ones, so the caller passes the full
//     form (AppBook::bookExtendedInfo).
//  2. New files are copied into the book's folder when the preference
//     "copyFiles" is on or the book's main file already lies in the library;
//     with copying on but no folder of the book, they stay where they lie. A
//     book holding only the placeholder format takes the new files as its
//     formats (the first one given as its main format) and, without a folder,
//     is copied into the library whole.
//  3. A format name the book has already (letter case ignored) is skipped;
//     of several new files with one extension only the first treated joins.
//  4. A copy that fails is reported once (by the copy itself, through the
//     error-report service); the format then joins with its location at the
//     chosen file, so nothing the person chose is lost.
//  5. Files that yield no format (no extension, missing, a folder that is
//     neither an RTFD package nor an HTML book) are dropped; when nothing is
//     left, the database is not written. A chosen file the library cannot
//     keep (unreadable, empty, an archive whose entries leave it) is
//     dropped too, and the dialog forms tell those files in one report
//     ("Some files were not added to the book.", a line per file with its
//     reason), the others still joining.
//  6. The database is written once per call, after the formats are added;
//     copies made for a write that fails are undone (their locations put
//     back), so no row names a file that is not there.
//  7. A mail goes to one whole address (zntMailAddressCheck), and only in
//     its To header; any other recipient text answers false at once and
//     nothing is written or run.
//  8. A mail is written (MailMessage) into a private temporary folder of
//     its own, removed in every case, and handed to the system's transport
//     (MailTransport). True exactly when the transport took it (status 0).
//  9. A transport that fails is reported once through the error-report
//     service, "The mail could not be sent." with the transport's words (at
//     most 4 KiB) as explanation; a missing transport with the text that
//     says how to set one up. A stopped send reports nothing.
// 10. The address joins the recent addresses of the preferences only after
//     a mail was sent (sendOnWorker, on the event loop).
//
// Threads: the dialog forms belong to the event-loop thread. They show their
// dialog there (modal, through the installed DialogService), then copy on a
// worker thread and write the formats on the event-loop thread through the
// window's connection to the library (the worker waits for that write; the
// event loop never waits on the worker). Their outcome comes to done on the
// event loop; the book belongs to the service until then (the window passes
// the book's full form, an object of its own). bookAddFileFormats runs on
// its caller's thread and writes through the caller's own connection: a
// conversion worker passes the library it opened on the same file, never the
// window's.

#include "base/AppLocalizedLists.h"
#include "base/AppPreference.h"
#include "services/AppBookFiles.h"
#include "core/Pair.h"
#include "library/AppDatabaseRef.h"
#include "model/book/AppBook.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

// A send by mail under way (AppBookServices::sendOnWorker): stop() ends it.
// Any thread.
class MailSending {
public:
    void stop() { mStopped.store(true); }
    bool isStopped() const { return mStopped.load(); }

private:
    std::atomic<bool> mStopped{false};
};

class AppBookServices {
public:
    using FormatList = AppBook::FormatList;
    // The outcome of a dialog form: whether the formats were written.
    using Done = std::function<void(bool written)>;
    // Writes the book's formats and translated formats; false when they were
    // not written.
    using Writer = std::function<bool(const AppBookRef& book)>;

    // The preferences read here ("copyFiles" and those AppBookFiles reads)
    // and the localised lists (the comic test, language names); none reads
    // the defaults (copying on) and knows no labels or names.
    AppBookServices(std::shared_ptr<const AppPreference> preferences,
                    std::shared_ptr<const AppLocalizedLists> lists);

    // ---- Further formats

    // Asks for one or more files (the comic or e-book filter) and adds them
    // as the book's formats (rules 1-6). done gets the outcome on the event
    // loop, once, unless context is gone first; a dialog that is cancelled
    // or yields no format answers false at once. Event-loop thread.
    void bookDialogAddFile(const AppBookRef& book, QObject* context = nullptr, Done done = {}) const;
    // Adds formats to the book (rules 1-6), on the caller's thread. The list
    // is taken from its end and is empty afterwards, except for a book with
    // only the placeholder, which takes the list in its own order. library:
    // the calling thread's connection to the book's library; none: the
    // library that owns the book's record, which must then belong to the
    // calling thread. A connection to another library is refused. True when
    // the formats were written.
    bool bookAddFileFormats(const AppBookRef& book, FormatList& formats,
                            const AppDatabaseRef& library = nullptr) const;

    // ---- Translated files

    // Asks for the file of the book's translation in the language of code
    // (single selection, the comic or e-book filter) and attaches it as a
    // translated format: copied into the book's folder when the book's own
    // file lies in the library (a book without a folder there, or a failed
    // copy, ends without a change), put in place of the location of the
    // first translation in that language when that one has the same format,
    // else added. False when it ends before any work (not a library book, a
    // cancelled dialog, a file that yields no format); done then gets false
    // at once. Event-loop thread.
    bool bookDialogAddLocalizationFile(const AppBookRef& book, const QString& code, QObject* context = nullptr,
                                       Done done = {}) const;

    // ---- Sending by mail (AppBookServicesMail.cpp)

    // Asked while the transport runs: true stops it.
    using MailStop = std::function<bool()>;
    // Mails the book's first available file as an attachment named by the
    // id of its resource record, ".", and the file's extension; the subject
    // is its title; the text is message (then a line end) and, withMetadata,
    // the book's comma-separated metadata. False for no book, a book with no
    // file on disk, or rules 7-9. Blocks (files, the transport): a worker
    // thread, whose reads of the library are its own (the book is read
    // again through a connection of the calling thread's when a library
    // holds it).
    bool bookSendWithMail(const AppBookRef& book, const QString& address, const QString& message,
                          bool withMetadata, const MailStop& stop = {}) const;
    // Mails the books' comma-separated metadata after message, with no
    // attachment, under the localised subject "Books". False for no book or
    // rules 7-9. Blocks, as above.
    bool bookListSendWithMail(const QList<AppBookRef>& books, const QString& address, const QString& message,
                              const MailStop& stop = {}) const;
    // The addresses the mail sheet offers: the recent ones of the
    // preferences, in their stored order (the system keeps no address book
    // to add). Any thread.
    QStringList mailAddresses() const;

    // What the mail sheet sends.
    struct MailRequest {
        QList<AppBookRef> books;                     // one book, or the books whose metadata goes
        bool metadataOfBooks = false;                // true: bookListSendWithMail
        QString address;
        QString message;
        bool withMetadata = false;                   // one book: its metadata too
    };
    // The request sent on a worker. Once it is sent the address joins the
    // recent addresses of addresses (none: kept nowhere), then done(sent),
    // both on the event loop; done only while context lives. The handle's
    // stop() kills a running transport (done then gets false). Event-loop
    // thread.
    std::shared_ptr<MailSending> sendOnWorker(MailRequest request, std::shared_ptr<AppPreference> addresses,
                                              QObject* context, std::function<void(bool sent)> done) const;

    // ---- Small rules, public for the chooser and the tests

    // A comic: its type is "comic", or the label of that code in the
    // localised lists (letter case ignored).
    bool isComic(const AppBookRef& book) const;
    // The dialog filter for the book: comic archives or e-book documents.
    QString fileFilter(const AppBookRef& book) const;
    // The library that owns the book's stored record; none otherwise.
    static AppDatabaseRef ownerLibrary(const AppBookRef& book);
    // The (language, share in percent) pairs of the library in folder
    // (AppDatabase::languagesStatistics), read through a connection of the
    // calling thread's own; empty when it cannot be opened. Blocks: a worker
    // reads it for the language chooser.
    static QList<Pair> languagesStatistics(const FolderItem& libraryFolder);

private:
    // The addition itself (rules 2-6) for usable formats, written by write.
    bool pp_addFormats(const AppBookRef& book, FormatList& formats, const FolderItem& libraryFolder,
                       const Writer& write) const;
    // The translated format's copy and attachment, written by write.
    bool pp_addLocalization(const AppBookRef& book, const DBResourceFormatRef& format, const QString& code,
                            const FolderItem& libraryFolder, const Writer& write) const;
    // Runs job on a worker thread; its writes go to library on the event
    // loop; done gets job's answer on the event loop.
    void pp_runOnWorker(const AppDatabaseRef& library, std::function<bool(const Writer&)> job, QObject* context,
                        Done done) const;
    // The files that may join a book, in their order: those the library
    // cannot keep (AppImportScreening::fileHazard: missing, unreadable,
    // empty, an archive reaching out of itself) are left out and told in one
    // report, message with a line per file and its reason. Reads the files:
    // a worker thread.
    static QList<FolderItem> pp_acceptedFiles(const QList<FolderItem>& files, const QString& message);
    // The formats of the chosen files, the last chosen first; those without
    // a format left out.
    static FormatList pp_formatsOfFiles(const QList<FolderItem>& files, const QString& language);
    // The books as a connection of the calling thread's own reads them
    // (those no longer stored left out); the books themselves when no
    // library holds them.
    static QList<AppBookRef> pp_booksOnThisThread(const QList<AppBookRef>& books);

    std::shared_ptr<const AppPreference> mPreferences;
    std::shared_ptr<const AppLocalizedLists> mLists;
};
