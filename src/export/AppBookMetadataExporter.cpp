/*
 * Runs an export: a Stream feeds the books to the format's hooks, and the hooks append text to a
 * Sink that keeps it in memory or writes it to a device as UTF-8. toString(), write() and
 * exportBooks() each run one Stream. Its calls go in the order prepare() if wanted, add() once or
 * more, finish() once. The status and the prepared collections live in the exporter, so two
 * streams at work on one exporter would overwrite each other's.
 */
#include "export/AppBookMetadataExporter.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/FileSaver.h"
#include "export/MetadataExporterLib.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"

#include <QIODevice>
#include <QStringEncoder>
#include <algorithm>

namespace MetadataExporterLib {

namespace {

class TextSink final : public AppBookMetadataExporter::Sink {
public:
    void append(const QString& text) override
    {
        mText += text;
        mCharacters += text.size();
    }
    void expect(qint64 characters) override
    {
        if (mText.capacity() - mText.size() < characters)
            mText.reserve(mText.size() + characters);
    }
    QString mText;
};

// UTF-8 in blocks: a device is written a block at a time, never a piece.
class DeviceSink final : public AppBookMetadataExporter::Sink {
public:
    static constexpr qsizetype kBlock = 256 * 1024;

    explicit DeviceSink(QIODevice& device) : mDevice(device) { mBuffer.reserve(kBlock + 4096); }
    void append(const QString& text) override
    {
        mCharacters += text.size();
        // Encoded straight into the block (the encoder keeps a pair split between pieces).
        const qsizetype used = mBuffer.size();
        // requiredSpace() is an upper bound, so the buffer is made that much longer and then cut
        // back to where the encoder stopped.
        mBuffer.resize(used + mEncoder.requiredSpace(text.size()));
        const char* end = mEncoder.appendToBuffer(mBuffer.data() + used, text);
        mBuffer.resize(end - mBuffer.constData());
        if (mBuffer.size() >= kBlock)
            flush();
    }
    bool flush() override
    {
        // append() does not look at the result; a failed write is remembered, with its first
        // message, until the flush in Stream::add() or finish() reports it. A short write counts
        // as failed.
        if (mFailed)
            return false;
        if (!mBuffer.isEmpty() && mDevice.write(mBuffer) != mBuffer.size()) {
            mFailed = true;
            mFailure = mDevice.errorString();
        }
        mBuffer.resize(0);                           // keeps the block's room
        return !mFailed;
    }
    QString failure() const override { return mFailure; }

private:
    QIODevice& mDevice;
    QStringEncoder mEncoder{QStringEncoder::Utf8};
    QByteArray mBuffer;
    bool mFailed = false;
    QString mFailure;
};

} // namespace

AppBookMetadataExporter::AppBookMetadataExporter() = default;

AppBookMetadataExporter::AppBookMetadataExporter(qint64 type)
    : mExportType(type)
{
}

AppBookMetadataExporter::~AppBookMetadataExporter() = default;

FolderItem AppBookMetadataExporter::destination() const
{
    if (!mmDestFile.isNull())
        return mmDestFile;
    return ZNTApplicationLib::ZNTBundledApp::shared().userDocumentsFolder().child(
        createDefaultFileName(mExportType, nullptr));
}

void AppBookMetadataExporter::p_setStatus(qint64 code, const QString& text)
{
    libraryError = code;
    mStatusText = text;
}

bool AppBookMetadataExporter::p_bookUnreadable(const AppBookRef& book)
{
    // A null book, one without a resource and one with an empty uid are all named "?" in the
    // message. The result is always false, so a caller can report and give up in one return.
    const QString uid = book && book->resource() ? book->resource()->uid() : QString();
    p_setStatus(kBookUnreadable,
                ZNTApplicationLib::ZNTBundledApp::shared().localizedFormat(
                    QStringLiteral("The book ^0 has no metadata to export."), {uid.isEmpty() ? QStringLiteral("?") : uid}));
    return false;
}

namespace {

// The library that holds a book whose record names a series (and the book's
// record); none otherwise.
std::shared_ptr<AppDatabase> seriesLibraryOf(const AppBook& book, std::shared_ptr<const DBResource>& record)
{
    // Without a record or a series both answers are null. A current record whose owner is not an
    // AppDatabase still comes back in record, with no library, so callers test the library.
    record = book.book() && !book.book()->ownerCollection().isEmpty() ? book.currentRecord() : nullptr;
    return record ? std::dynamic_pointer_cast<AppDatabase>(record->owner()) : nullptr;
}

} // namespace

void AppBookMetadataExporter::p_prepare(const QList<AppBookRef>& books)
{
    mRunCollections.clear();
    // By library: the books of a run normally share one.
    struct Held {
        std::shared_ptr<AppDatabase> library;
        // ids and books run in step: the id at i belongs to the book at i.
        QList<qint64> ids;
        QList<const AppBook*> books;
    };
    std::vector<Held> libraries;
    for (const AppBookRef& book : books) {
        if (!book || mRunCollections.contains(book.get()))
            continue;
        std::shared_ptr<const DBResource> record;
        auto library = seriesLibraryOf(*book, record);
        // Stored even without a library, with lookedUp false, so that p_collectionsOf() finds an
        // answer for the book and does not search again.
        mRunCollections.insert(book.get(), RunCollections{library != nullptr, {}});
        if (!library)
            continue;
        auto held = std::find_if(libraries.begin(), libraries.end(), [&](const Held& h) { return h.library == library; });
        if (held == libraries.end())
            held = libraries.insert(libraries.end(), Held{library, {}, {}});
        held->ids.append(record->id());
        held->books.append(book.get());
    }
    for (const Held& held : libraries) {
        // One request per library serves all its books. A book missing from the answer gets an
        // empty list.
        const auto collections = held.library->listOfCollectionsForBooks(held.ids, BookDetail::Basic);
        for (qsizetype i = 0; i < held.books.size(); ++i)
            mRunCollections[held.books.at(i)].collections = collections.value(held.ids.at(i));
    }
}

QList<AppBookCollectionRef> AppBookMetadataExporter::p_collectionsOf(const AppBookRef& book, bool& lookedUp) const
{
    lookedUp = false;
    if (!book)
        return {};
    // The run's prepared answer comes first; a book outside the run is looked up singly. lookedUp
    // tells an empty list that was looked up from one that was not.
    const auto prepared = mRunCollections.constFind(book.get());
    if (prepared != mRunCollections.cend()) {
        lookedUp = prepared->lookedUp;
        return prepared->collections;
    }
    std::shared_ptr<const DBResource> record;
    const auto library = seriesLibraryOf(*book, record);
    lookedUp = library != nullptr;
    return library ? LibraryCollections(*library).listOfCollectionsForBook(book, BookDetail::Full) : QList<AppBookCollectionRef>();
}

void AppBookMetadataExporter::p_writeOpening(Sink&, const AppBookRef&) {}
bool AppBookMetadataExporter::p_writeBook(Sink&, const AppBookRef&) { return true; }
void AppBookMetadataExporter::p_writeClosing(Sink&) {}

QString AppBookMetadataExporter::toString(const QList<AppBookRef>& books)
{
    TextSink sink;
    Stream stream(*this, sink);
    if (!stream.add(books) || !stream.finish())
        return QString();
    return sink.mText;
}

bool AppBookMetadataExporter::write(const QList<AppBookRef>& books, QIODevice& device)
{
    Stream stream(*this, device);
    return stream.add(books) && stream.finish();
}

bool AppBookMetadataExporter::exportBooks(const QList<AppBookRef>& books)
{
    // Answered before the file is opened, so an empty list does not touch the destination.
    if (books.isEmpty()) {
        p_setStatus(kNothingToExport, localizedText("There is nothing to export."));
        return false;
    }
    FileSaver file(destination());
    if (!file.open()) {
        p_setStatus(kWriteFailed, file.failure().text());
        return false;
    }
    if (!write(books, file.device())) {
        // Without a device error the status already set by the stream stays, such as that of an
        // unreadable book.
        if (file.device().error() != QFileDevice::NoError) // the disk refused: told in the writer's words
            p_setStatus(kWriteFailed, file.abandon().text());
        return false;                                // the file is dropped uncommitted
    }
    if (!file.commit()) {
        p_setStatus(kWriteFailed, file.failure().text());
        return false;
    }
    return true;
}

// ---- Stream

AppBookMetadataExporter::Stream::Stream(AppBookMetadataExporter& exporter, QIODevice& device)
    : mExporter(exporter)
    , mOwnSink(std::make_unique<DeviceSink>(device))
    , mSink(mOwnSink.get())
{
    // Clears what an earlier run left: add() stops on any status code other than 0.
    mExporter.p_setStatus(0, QString());
}

AppBookMetadataExporter::Stream::Stream(AppBookMetadataExporter& exporter, Sink& sink)
    : mExporter(exporter)
    , mSink(&sink)
{
    mExporter.p_setStatus(0, QString());
}

AppBookMetadataExporter::Stream::~Stream() = default;

bool AppBookMetadataExporter::Stream::p_fail()
{
    mFailed = true;
    return false;
}

bool AppBookMetadataExporter::Stream::add(const QList<AppBookRef>& books)
{
    if (mFailed || mFinished)
        return false;
    if (books.isEmpty())
        return true;
    // A list already read by prepare() is not read again; a different one replaces it. mPrepared
    // is then cleared, so a preparation serves one add().
    if (mPrepared != books)
        mExporter.p_prepare(books);
    mPrepared.clear();
    // Once a few books are written, room for the rest of the run at their
    // average length: a text grows once a run, not by doubling.
    constexpr qsizetype kBooksToMeasure = 16;
    const qint64 charactersBefore = mSink->charactersOut();
    for (qsizetype i = 0; i < books.size(); ++i) {
        const AppBookRef& book = books.at(i);
        // The opening is written once per stream, as mBooks is 0 only until the first book is
        // written. An error set up to here stops the run before p_writeBook().
        if (mBooks == 0 && mExporter.p_readable(book))
            mExporter.p_writeOpening(*mSink, book);
        if (mExporter.error() != 0 || !mExporter.p_writeBook(*mSink, book)) {
            // The map is keyed by the books' addresses, so it is emptied on failure as well.
            mExporter.mRunCollections.clear();
            return p_fail();
        }
        ++mBooks;
        if (i + 1 == kBooksToMeasure && books.size() > kBooksToMeasure) {
            // The average gets an eighth more as margin: 16 books of 16000 characters give 1000
            // each, 1125 with the margin, so a run of 100 books asks for 1125 * 84 = 94500 more.
            const qint64 perBook = (mSink->charactersOut() - charactersBefore) / kBooksToMeasure;
            mSink->expect((perBook + perBook / 8) * (books.size() - kBooksToMeasure));
        }
    }
    mExporter.mRunCollections.clear();               // the run's books may go once it is written
    // Flushed after every run, so a write failure is reported by the add() it belongs to or at the
    // latest by finish().
    if (!mSink->flush()) {
        mExporter.p_setStatus(kWriteFailed, mSink->failure());
        return p_fail();
    }
    return true;
}

void AppBookMetadataExporter::Stream::prepare(const QList<AppBookRef>& books)
{
    if (mFailed || mFinished || books.isEmpty())
        return;
    mExporter.p_prepare(books);
    mPrepared = books;
}

bool AppBookMetadataExporter::Stream::finish()
{
    if (mFailed || mFinished)
        return false;
    mFinished = true;
    // No book was written, so no opening was completed by one and the closing is left out too.
    if (mBooks == 0) {
        mExporter.p_setStatus(kNothingToExport, localizedText("There is nothing to export."));
        return p_fail();
    }
    mExporter.p_writeClosing(*mSink);
    if (!mSink->flush()) {
        mExporter.p_setStatus(kWriteFailed, mSink->failure());
        return p_fail();
    }
    // Books can be accepted without giving any text, such as a single BibTeX entry of an invalid
    // type; that also counts as nothing to export.
    if (mSink->charactersOut() == 0) {
        mExporter.p_setStatus(kNothingToExport, localizedText("There is nothing to export."));
        return p_fail();
    }
    return true;
}

} // namespace MetadataExporterLib
