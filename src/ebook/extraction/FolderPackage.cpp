/*
 * Reads a folder as if it were an archive: listing, reading one entry, or copying through a sink.
 * Single names go through confined(), which answers a null item for anything not to be touched;
 * the walks start at the root instead and test each link they meet. Both walks keep their own
 * stack of folders rather than recursing. The copy's outcome is kept in the sink, so copyTo()
 * answers from its stopped() state.
 */
#include "ebook/extraction/FolderPackage.h"

#include "core/ZNTBundledArchiveExtractor.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/UnpackSink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using ZNTArchiveLib::ZNTBundledArchiveExtractor;

namespace {

constexpr QDir::Filters kAllItems = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Copies one file through the sink, block by block.
bool copyFile(UnpackSink& sink, const QString& from, const QString& name)
{
    // A file that cannot be opened is passed over and the answer stays true; false means the sink
    // refused to go on.
    QFile file(from);
    if (!file.open(QIODevice::ReadOnly)) {
        sink.skipEntry();
        return true;
    }
    if (!sink.beginFile(name))
        return !sink.stopped();
    QByteArray block;
    while (!(block = file.read(256 * 1024)).isEmpty()) {
        if (!sink.add(block.constData(), block.size()))
            return false;
    }
    sink.finishFile();
    return true;
}

} // namespace

FolderItem FolderPackage::confined(const QString& name) const
{
    // A null byte is refused because system calls would end the path there and see another name
    // than the one checked.
    if (!mFolder.isFolder() || name.isEmpty() || name.startsWith(u'/') || name.contains(QChar(0)))
        return FolderItem();
    const QStringList parts = name.split(u'/');
    // Compares whole path parts, so "a/../b" is refused while a file called "a..b" stays
    // reachable.
    if (parts.contains(QStringLiteral("..")))
        return FolderItem();
    const FolderItem item(mFolder.path() + u'/' + name);
    // The tests above see only the text of the name; this one also covers a link on the way that
    // leads out.
    if (item.isNull() || !item.isFile() || !ZNTBundledArchiveExtractor::isInside(item, mFolder))
        return FolderItem();
    return item;
}

QStringList FolderPackage::list(const QStringList& extensions) const
{
    QStringList names;
    if (!mFolder.isFolder())
        return names;
    const QString root = mFolder.path();
    QStringList stack{root};
    qint64 seen = 0;
    while (!stack.isEmpty()) {
        const QString folder = stack.takeLast();
        const QFileInfoList items = QDir(folder).entryInfoList(kAllItems, QDir::NoSort);
        for (const QFileInfo& info : items) {
            // Counts every item met, folders and other file types included. At the cap the names
            // found so far are returned, with nothing to tell the list is short.
            if (++seen > ExtractionLimits::maxEntries())
                return names;
            if (info.isSymLink()) {
                // A linked file counts only when it stays inside; a linked
                // folder is never entered.
                if (info.isDir() || !ZNTBundledArchiveExtractor::isInside(FolderItem(info.filePath()), mFolder))
                    continue;
            }
            if (info.isDir()) {
                stack.append(info.filePath());
                continue;
            }
            // Only the file's suffix is lowered: "Page.HTML" matches "html", but an extension
            // passed in as "HTML" matches nothing.
            if (extensions.contains(info.suffix().toLower()))
                names.append(info.filePath().mid(root.size() + 1));
        }
    }
    return names;
}

std::optional<QByteArray> FolderPackage::read(const QString& name, qint64* status) const
{
    const auto fail = [status](qint64 code) {
        if (status)
            *status = code;
        return std::nullopt;
    };
    const FolderItem item = confined(name);
    if (item.isNull())
        return fail(ExtractionStatus::kNotFound);
    // The size is tested before opening, so a file past the cap is never loaded into memory.
    if (item.size() > ExtractionLimits::maxEntryBytes())
        return fail(ExtractionStatus::kTooLarge);
    QFile file(item.path());
    if (!file.open(QIODevice::ReadOnly))
        return fail(ExtractionStatus::kUnreadable);
    return file.readAll();
}

bool FolderPackage::copyTo(UnpackSink& sink, const QString& name, CopyAll all) const
{
    if (!name.isEmpty()) {
        const FolderItem item = confined(name);
        // A name that stands for nothing copies nothing and is no failure here: the answer is
        // still true unless the sink has stopped.
        if (!item.isNull() && sink.countEntry())
            copyFile(sink, item.path(), name);
        return !sink.stopped();
    }
    if (!mFolder.isFolder())
        return true;
    const QString root = mFolder.path();
    if (all == CopyAll::TopLevelVisibleFiles) {
        // Without QDir::Hidden in the filter, dot files are left out; folders are too.
        const QFileInfoList items = QDir(root).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo& info : items) {
            if (!sink.countEntry())
                break;
            if (!info.isSymLink() || ZNTBundledArchiveExtractor::isInside(FolderItem(info.filePath()), mFolder))
                copyFile(sink, info.filePath(), info.fileName());
            else
                sink.skipEntry(); // a link out of the package
        }
        return !sink.stopped();
    }
    QStringList stack{root};
    while (!stack.isEmpty() && !sink.stopped()) {
        const QString folder = stack.takeLast();
        const QFileInfoList items = QDir(folder).entryInfoList(kAllItems, QDir::NoSort);
        for (const QFileInfo& info : items) {
            if (!sink.countEntry())
                break;
            // Cuts the root and its slash: with root "/b/x", "/b/x/img/a.png" becomes "img/a.png".
            const QString relative = info.filePath().mid(root.size() + 1);
            // Links are tested before folders because isDir() follows a link and would send the
            // walk into its target.
            if (info.isSymLink()
                && (info.isDir() || !ZNTBundledArchiveExtractor::isInside(FolderItem(info.filePath()), mFolder))) {
                sink.skipEntry(); // a link to a folder or out of the package
                continue;
            }
            if (info.isDir()) {
                // The folder is made before its contents are reached, as those wait on the stack.
                sink.makeFolder(relative);
                stack.append(info.filePath());
            } else if (info.isFile()) {
                copyFile(sink, info.filePath(), relative);
            }
        }
    }
    return !sink.stopped();
}
