#pragma once
// BookUnpacker: the reader window's worker that unpacks a book's package
// into a folder the user chose, through the record's package reader (whose
// extractor keeps every entry inside its destination).
//
// The package lands in one new folder inside the chosen one, named after the
// book's title as a safe name (AppFileNames::safeName: "Tales: 1/2" becomes
// "Tales- 1-2", "../../x" "_.-..-x", ".hidden" "_hidden", an empty title
// "Book"), or the first free numbered name beside it when that is taken. It
// is unpacked first into a hidden folder of its own in the chosen folder and
// renamed only once whole, so the target is whole or absent: a failure, or
// a stop (kill, checked after the extractor returns), leaves nothing.
//
// States: idle -> running (unpack) -> one Unpacked report, then Finished;
// a stopped run reports only Killed. Threads: unpack() and the reports on
// the owning thread; the run on the worker; the package reader is the
// run's while it runs.

#include "core/FolderItem.h"
#include "core/ZNTBundledArchiveConsumer.h"
#include "core/ZNTTypedGUIThread.h"

#include <functional>
#include <memory>
#include <variant>

struct BookUnpacked {
    FolderItem folder;                               // the unpacked package; none when it failed
    QString why;                                     // a failure's cause in words
};
using BookUnpackReport = std::variant<BookUnpacked>;

class BookUnpacker : public ZNTCoreThreadLib::ZNTTypedGUIThread<BookUnpackReport> {
public:
    using Report = BookUnpackReport;
    using Unpacked = BookUnpacked;
    using ConsumerRef = std::shared_ptr<ZNTArchiveLib::ZNTBundledArchiveConsumer>;

    explicit BookUnpacker(QObject* parent = nullptr) : ZNTTypedGUIThread(parent) {}
    ~BookUnpacker() override { killAndWait(); } // the run uses the members

    void unpack(const ConsumerRef& consumer, const FolderItem& chosen, const QString& title);

    // The run's work on the calling thread: the new folder, or none (its
    // cause in words in why, when given). stopped is asked once the
    // extractor returns; true discards what it wrote.
    static FolderItem unpackInto(const ConsumerRef& consumer, const FolderItem& chosen, const QString& title,
                                 const std::function<bool()>& stopped = {}, QString* why = nullptr);
    // The words for a package reader's failure (its extractor's status).
    static QString causeOf(const ConsumerRef& consumer);

protected:
    void onRun() override;

private:
    ConsumerRef mConsumer;
    FolderItem mChosen;
    QString mTitle;
};
