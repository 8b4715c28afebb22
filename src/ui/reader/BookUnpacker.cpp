#include "ui/reader/BookUnpacker.h"

#include "model/book/AppFileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

void BookUnpacker::unpack(const ConsumerRef& consumer, const FolderItem& chosen, const QString& title)
{
    mConsumer = consumer;
    mChosen = chosen;
    mTitle = title;
    start();
}

FolderItem BookUnpacker::unpackInto(const ConsumerRef& consumer, const FolderItem& chosen, const QString& title,
                                    const std::function<bool()>& stopped)
{
    if (!consumer || chosen.isNull() || !chosen.isFolder())
        return FolderItem();
    const QString name = AppFileNames::safeName(title, QStringLiteral("Book"));
    FolderItem target = AppFileNames::safeChild(chosen, title, QStringLiteral("Book"));
    if (!target.isNull() && AppFileNames::isTaken(target))
        target = AppFileNames::freeChild(chosen, name);
    if (target.isNull())
        return FolderItem();
    // Unpacked beside the target, on its disk, and renamed once whole.
    QTemporaryDir staging(QDir(chosen.path()).filePath(QStringLiteral(".unpacking-XXXXXX")));
    if (!staging.isValid())
        return FolderItem();
    const FolderItem unpacked = consumer->extract(FolderItem(staging.path()), QString());
    if (unpacked.isNull() || (stopped && stopped()))
        return FolderItem();
    if (!QDir().rename(staging.path(), target.path()))
        return FolderItem();
    staging.setAutoRemove(false);
    // A temporary folder is the owner's alone; the book's folder is an ordinary one.
    QFile::setPermissions(target.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                             | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return target;
}

void BookUnpacker::onRun()
{
    const FolderItem folder = unpackInto(mConsumer, mChosen, mTitle, [this] { return stopRequested(); });
    checkStop();
    updateUI(Unpacked{folder});
}
