#include "shell/AppReading.h"

#include "model/book/AppBookKinds.h"
#include "core/FolderItem.h"
#include "core/Variant.h"
#include "core/WorkerCall.h"
#include "model/book/AppBook.h"
#include "ui/reader/BookReaderWind.h"
#include "ui/reader/BookWebEngine.h"
#include "ui/reader/ReaderBook.h"

#include <QPointer>
#include <QWidget>

namespace {

bool isFileItem(const QVariant& item)
{
    return item.metaType() == QMetaType::fromType<FolderItem>();
}

ZNTEBookLib::ZNTEBookRef recordOfFile(const FolderItem& file)
{
    if (file.isNull())
        return nullptr;
    const AppBookRef book = AppBookKinds::bookForFile(file, true, true);
    return book ? book->book() : nullptr;
}

} // namespace

ZNTEBookLib::ZNTEBookRef AppReading::recordToRead(const QVariant& item)
{
    if (isFileItem(item))
        return recordOfFile(item.value<FolderItem>());
    if (const AppBookRef book = variantObject<AppBook>(item)) {
        // A book of a format the reader does not show is read all the same,
        // as its file would be: the reader window then says that it cannot
        // show it, where nothing at all would answer the command. A record
        // that already reads its package is not read again.
        if (const ZNTEBookLib::ZNTEBookRef record = book->book(); record && record->archiveConsumer())
            return record;
        // The main format's file, a library-relative one in the book's own
        // library (the current one for a book of none).
        return recordOfFile(AppBook::fileForFormat(book->resourceFormat(), book->ownerDBRootFolder()));
    }
    return variantObject<ZNTEBookLib::ZNTEBook>(item);
}

void AppReading::bookRead(const QVariant& item, QWidget* window)
{
    if (!isFileItem(item) && !variantObject<AppBook>(item) && !variantObject<ZNTEBookLib::ZNTEBook>(item))
        return;
    // The engine is asked for once the record is read, not while it is: its
    // libraries' load holds the dynamic loader's lock, which the record's
    // reading may need too (a thread's first thread-local object). A pane
    // of web pages asks for it as it opens; the start ahead follows.
    QPointer<QWidget> over(window);
    // A library book's reader carries the book's title as the library shows
    // it: its file may hold another one, or none (its name then).
    QString title;
    if (const AppBookRef book = variantObject<AppBook>(item); book && book->book())
        title = book->book()->title();
    runOnWorker(
        this, [item] { return ReaderBook::of(recordToRead(item)); },
        [this, over, title](const ReaderBook& book) {
            if (book.record && !title.isEmpty())
                book.record->setTitle(title);        // the reader's own copy
            BookReaderWind* reader = book.record ? BookReaderWind::open(book, over) : nullptr;
            // The start ahead's next steps once the reader's window is on
            // the screen (its page asks for the engine then too).
            if (mEarlyWebEngineStart && reader)
                BookWebEngine::afterNextPaint(reader, [] { BookWebEngine::startSoon(); });
            else if (mEarlyWebEngineStart)
                BookWebEngine::startSoon();
        });
}
