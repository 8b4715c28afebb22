/*
 * Unpacks a book's whole package into a new folder inside the chosen one, on a worker. unpack()
 * stores the job and starts the run; onRun() hands it to unpackInto(), which picks a free name,
 * extracts into a temporary sibling folder and renames that at the end. The target name therefore
 * appears only with a complete book behind it. The folder, or the cause found by causeOf(), goes
 * back as one Unpacked report.
 */
#include "ui/reader/BookUnpacker.h"

#include "ebook/extraction/ExtractionLimits.h"
#include "model/book/AppFileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

void BookUnpacker::unpack(const ConsumerRef& consumer, const FolderItem& chosen, const QString& title)
{
    // The run reads these three fields without a lock, so they are filled before start().
    mConsumer = consumer;
    mChosen = chosen;
    mTitle = title;
    start();
}

// Has three outcomes: the new folder; a null folder with the cause in why; or, when stopped, a
// null folder with why left untouched. why and stopped may both be empty.
FolderItem BookUnpacker::unpackInto(const ConsumerRef& consumer, const FolderItem& chosen, const QString& title,
                                    const std::function<bool()>& stopped, QString* why)
{
    const auto fail = [why](const QString& cause) {
        if (why)
            *why = cause;
        return FolderItem();
    };
    if (!consumer || !consumer->unpacksWhole())
        return fail(QStringLiteral("The book has no package to unpack."));
    if (chosen.isNull() || !chosen.isFolder())
        return fail(QStringLiteral("The chosen folder is not there."));
    FolderItem target = AppFileNames::safeChild(chosen, title, QStringLiteral("Book"));
    if (!target.isNull() && AppFileNames::isTaken(target)) // with room for the number a taken name gets
        target = AppFileNames::freeChild(
            chosen, AppFileNames::safeName(title, QStringLiteral("Book"), AppFileNames::kRenameBytes));
    if (target.isNull())
        return fail(QStringLiteral("No free name for the book's folder in “%1”.").arg(chosen.path()));
    // Unpacked beside the target, on its disk, and renamed once whole.
    QTemporaryDir staging(QDir(chosen.path()).filePath(QStringLiteral(".unpacking-XXXXXX")));
    if (!staging.isValid())
        return fail(QStringLiteral("“%1” cannot be written: %2").arg(chosen.path(), staging.errorString()));
    const FolderItem unpacked = consumer->extract(FolderItem(staging.path()), QString());
    // Asked before the result is looked at, so an extraction cut short by a stop is not given a
    // cause. Returning here also removes the partial files, as staging deletes its folder when it
    // goes out of scope.
    if (stopped && stopped())
        return FolderItem();
    if (unpacked.isNull())
        return fail(causeOf(consumer));
    if (!QDir().rename(staging.path(), target.path()))
        return fail(QStringLiteral("The book's folder could not be named “%1”.").arg(target.name()));
    // Comes only after the rename, so that each earlier return still cleans up. From here on the
    // folder belongs to the user.
    staging.setAutoRemove(false);
    // A temporary folder is the owner's alone; the book's folder is an ordinary one.
    QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                             | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return target;
}

QString BookUnpacker::causeOf(const ConsumerRef& consumer)
{
    const auto extractor = consumer ? std::dynamic_pointer_cast<ZNTCoreLib::ZNTObject>(consumer->activeExtractor())
                                    : nullptr;
    // No extractor, or one that is not a ZNTObject, counts as 0 and gets the default text about
    // writing.
    switch (extractor ? extractor->error() : 0) {
    case ExtractionStatus::kTooLarge:
        // The reserve is in bytes and shown in whole MiB: 536870912 would read as 512.
        return QStringLiteral("The book is larger than an unpacking may write, or it would leave less than %1 MiB "
                              "free on the folder's disk.")
            .arg(ExtractionLimits::freeSpaceReserve() / (1024 * 1024));
    case ExtractionStatus::kTooManyEntries:
        return QStringLiteral("The book holds more files than an unpacking may write.");
    case ExtractionStatus::kBomb:
        return QStringLiteral("A file of the book would grow far past its packed size.");
    case ExtractionStatus::kTimedOut:
        return QStringLiteral("The unpacking took too long.");
    case ExtractionStatus::kToolMissing:
        return QStringLiteral("The tool that unpacks this kind of book is not installed.");
    case ExtractionStatus::kToolFailed:
        return QStringLiteral("The tool that unpacks this kind of book stopped.");
    case ExtractionStatus::kUnreadable:
        return QStringLiteral("The book's package cannot be read: it is damaged, of an unknown kind or encrypted.");
    default:
        return QStringLiteral("The book's files could not be written into the folder.");
    }
}

void BookUnpacker::onRun()
{
    QString why;
    const FolderItem folder = unpackInto(mConsumer, mChosen, mTitle, [this] { return stopRequested(); }, &why);
    // A stopped run arrives with a null folder and an empty why, which looks like a failure
    // without a cause, so the stop is checked before anything is reported.
    checkStop();
    updateUI(Unpacked{folder, why});
}
