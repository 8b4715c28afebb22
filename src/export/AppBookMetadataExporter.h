#pragma once
// AppBookMetadataExporter: the base of the metadata exporters. An exporter
// renders a list of library books, in their order, as the text of one file
// (a table, a page) and writes it. What differs between formats is three
// hooks: the opening (once, before the first book), one book, the closing.
// Everything else is here, once:
//  - toString(books): the whole text;
//  - write(books, device): the same text, as UTF-8, written piece by piece
//    (nothing holds the whole text);
//  - Stream: the same again for books that arrive in runs (a job reads a
//    large selection a few hundred books at a time);
//  - exportBooks(books): write() into destination() through the one writer
//    (core/FileSaver.h), committed only when everything was written and is
//    on the disk; the status text then says why in words.
// toString, write and Stream run the same hooks in the same order, so the
// bytes written are toString's text in UTF-8, whatever the runs.
//
// Failures are the status (error(), statusText()), never an exception:
//   kNothingToExport  no book (or a format that renders nothing): nothing is
//                     written, a file at the destination stays as it was;
//   kBookUnreadable   a book without its metadata record; the text names the
//                     book's uid. The export stops there;
//   kWriteFailed      the device or the file refused the bytes (the text is
//                     the system's reason).
// On any failure toString gives the empty text and exportBooks leaves no
// file and the old one whole.
//
// An exporter holds its type and destination and nothing of an export but
// what its current stream needs. One thread at a time; the HTML exporter
// draws covers on the application's thread pool while its caller waits.

#include "core/FolderItem.h"
#include "core/ZNTObject.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class QIODevice;

namespace MetadataExporterLib {

class AppBookMetadataExporter : public ZNTCoreLib::ZNTObject {
public:
    static constexpr qint64 kNothingToExport = -50;
    static constexpr qint64 kBookUnreadable = 1003;
    static constexpr qint64 kWriteFailed = 1004;

    // An exporter of no type: valid false, renders nothing.
    AppBookMetadataExporter();
    ~AppBookMetadataExporter() override;

    bool isValid() const override { return mExportType != 0; }
    qint64 exportType() const { return mExportType; }

    // The file set by the caller; when none is set, the suggested file of
    // the type (no library) in the user's Documents folder, worked out anew
    // at every read.
    FolderItem destination() const;
    void setDestination(const FolderItem& file) { mmDestFile = file; }

    // The last failure in words (empty after a success).
    QString statusText() const { return mStatusText; }

    // The whole text; empty for no books and on a failure.
    QString toString(const QList<AppBookRef>& books);
    // The text as UTF-8 onto device (open for writing); false on a failure.
    bool write(const QList<AppBookRef>& books, QIODevice& device);
    // write() into destination() (the operation the system calls "export"),
    // replacing the file only once all of it is written.
    bool exportBooks(const QList<AppBookRef>& books);

    // What a rendering writes to: a text, or a device through a buffer.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void append(const QString& text) = 0;
        // About characters more are coming: room may be made for them at once.
        virtual void expect(qint64 characters) { Q_UNUSED(characters); }
        virtual bool flush() { return true; }            // false: the device refused bytes
        virtual QString failure() const { return {}; }   // the device's reason
        qint64 charactersOut() const { return mCharacters; }
    protected:
        qint64 mCharacters = 0;
    };

    // One export fed in runs: add() the books in order (the opening goes
    // with the first), then finish() (the closing, and the bytes flushed).
    // A failure ends the stream: later calls answer false. A stream dropped
    // before finish() is left as it is; its device then holds a part.
    class Stream {
    public:
        Stream(AppBookMetadataExporter& exporter, QIODevice& device);
        Stream(AppBookMetadataExporter& exporter, Sink& sink);
        ~Stream();
        Stream(const Stream&) = delete;
        Stream& operator=(const Stream&) = delete;

        bool add(const QList<AppBookRef>& books);
        // Begins the work of the run that add() is given next (the page's
        // covers are drawn meanwhile), so that the caller can read the run
        // after it in the meantime; add() with those books then writes them.
        void prepare(const QList<AppBookRef>& books);
        bool finish();                               // false when no book was added
        qint64 booksWritten() const { return mBooks; }

    private:
        bool p_fail();
        AppBookMetadataExporter& mExporter;
        std::unique_ptr<Sink> mOwnSink;
        Sink* mSink = nullptr;
        qint64 mBooks = 0;
        QList<AppBookRef> mPrepared;                 // the run prepare() began
        bool mFailed = false;
        bool mFinished = false;
    };

protected:
    explicit AppBookMetadataExporter(qint64 type);

    // The hooks, called in this order by every rendering: p_prepare and
    // then p_writeBook for each run of books (p_writeOpening just before
    // the first book), p_writeClosing once at the end. p_writeBook answers
    // false after setting the status (p_bookUnreadable). The base's
    // p_prepare reads the collections of the run's books together (an
    // override calls it).
    virtual void p_prepare(const QList<AppBookRef>& books);
    virtual void p_writeOpening(Sink& out, const AppBookRef& first);
    virtual bool p_writeBook(Sink& out, const AppBookRef& book);
    virtual void p_writeClosing(Sink& out);

    void p_setStatus(qint64 code, const QString& text);
    // The status for a book that cannot be rendered; answers false.
    bool p_bookUnreadable(const AppBookRef& book);
    // Whether the book can be rendered (it has its metadata record); sets
    // the status when not.
    bool p_readable(const AppBookRef& book) { return (book && book->book()) || p_bookUnreadable(book); }
    // The collections of a book whose record names a series and that a
    // library holds (lookedUp true), each with its title and the book's
    // number: those p_prepare read for the run, else read now. None otherwise.
    QList<AppBookCollectionRef> p_collectionsOf(const AppBookRef& book, bool& lookedUp) const;

private:
    struct RunCollections {
        bool lookedUp = false;
        QList<AppBookCollectionRef> collections;
    };
    QHash<const AppBook*, RunCollections> mRunCollections; // of the run being written
    const qint64 mExportType = 0;
    FolderItem mmDestFile;
    QString mStatusText;
};

} // namespace MetadataExporterLib
