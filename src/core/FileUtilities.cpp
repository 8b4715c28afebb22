#include "core/FileUtilities.h"

#include "core/FileAccessWatch.h"
#include "core/FileSaver.h"
#include "core/UndeclaredText.h"
#include "core/ZNTException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace ZNTCoreLib {

namespace {

void requireItem(const FolderItem& item, const char* operation)
{
    if (item.isNull())
        throw ZNTException(-108, QStringLiteral("%1 was given no file item.").arg(QLatin1String(operation)));
}

// Something is at the path, a dangling link included.
bool isPresent(const QString& path)
{
    FileAccessWatch::note(FileAccessWatch::Access::Stat, path);
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The user lock of this platform: the immutable attribute (chattr +i).
bool isLocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    const bool locked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL);
    ::close(fd);
    return locked;
}

// Walks the entry `name` of the open folder dirFd and, when it is a folder,
// everything below it, depth first; links are never followed. The open
// folders wait on a stack of the heap, not in calls: a tree may be deeper
// than any thread's stack would take (an unpacked archive's, say).
//   visit(dirFd, name, st): every entry, a folder before what it holds;
//       st is null when the entry cannot be looked at. True to go into it
//       (a folder).
//   leave(dirFd, name, walked): after a folder's entries, or when it could
//       not be opened or read (walked false).
// A folder's names are read before any of its entries is visited, so
// visit() may remove them.
template <class Visit, class Leave>
void walkEntriesAt(int dirFd, const QByteArray& name, Visit visit, Leave leave)
{
    struct Folder {
        int parentFd;
        QByteArray name;
        int fd;
        std::vector<QByteArray> names;
        size_t next = 0;
    };
    std::vector<Folder> open;
    const auto enter = [&](int parentFd, const QByteArray& entry) {
        struct stat st;
        const bool looked = ::fstatat(parentFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (!visit(parentFd, entry, looked ? &st : nullptr) || !looked || !S_ISDIR(st.st_mode))
            return;
        const int fd = ::openat(parentFd, entry.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int listing = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        DIR* dir = listing < 0 ? nullptr : ::fdopendir(listing);
        if (!dir) {
            if (listing >= 0)
                ::close(listing);
            if (fd >= 0)
                ::close(fd);
            leave(parentFd, entry, false);
            return;
        }
        std::vector<QByteArray> names;
        while (const dirent* child = ::readdir(dir)) {
            if (std::strcmp(child->d_name, ".") != 0 && std::strcmp(child->d_name, "..") != 0)
                names.emplace_back(child->d_name);
        }
        ::closedir(dir); // closes `listing`; fd stays for the entries below
        open.push_back(Folder{parentFd, entry, fd, std::move(names)});
    };
    enter(dirFd, name);
    while (!open.empty()) {
        Folder& top = open.back();
        if (top.next < top.names.size()) {
            const QByteArray child = top.names[top.next++];
            enter(top.fd, child);                    // may grow the stack: `top` is not used after
            continue;
        }
        const Folder done = std::move(top);
        open.pop_back();
        ::close(done.fd);
        leave(done.parentFd, done.name, true);
    }
}

// Removes the entry name of the open folder dirFd, and everything below it
// when it is a folder. Links are removed, never followed. Works on raw bytes,
// so names that are not valid UTF-8 go too.
bool removeEntryAt(int dirFd, const char* name)
{
    bool ok = true;
    walkEntriesAt(
        dirFd, QByteArray(name),
        [&ok](int folder, const QByteArray& entry, const struct stat* st) {
            if (!st) {
                ok = ok && errno == ENOENT;
                return false;
            }
            if (S_ISDIR(st->st_mode))
                return true;
            ok = (::unlinkat(folder, entry.constData(), 0) == 0 || errno == ENOENT) && ok;
            return false;
        },
        [&ok](int folder, const QByteArray& entry, bool walked) {
            ok = walked && ok;
            if (::unlinkat(folder, entry.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                ok = false;
        });
    return ok;
}

// Adds the apparent size of the entry name of the open folder dirFd, and of
// everything below it when it is a folder, to total; an inode with several
// names (a hard link) counts once. Links are counted, never followed.
void addEntryBytesAt(int dirFd, const char* name, quint64& total, std::set<std::pair<dev_t, ino_t>>& seen)
{
    walkEntriesAt(
        dirFd, QByteArray(name),
        [&](int, const QByteArray&, const struct stat* st) {
            if (!st)
                return false;
            if (!S_ISDIR(st->st_mode) && st->st_nlink > 1 && !seen.insert({st->st_dev, st->st_ino}).second)
                return false;
            total += quint64(std::max<off_t>(0, st->st_size));
            return S_ISDIR(st->st_mode);
        },
        [](int, const QByteArray&, bool) {});
}

} // namespace

QString fileExtension(const FolderItem& item)
{
    requireItem(item, "fileExtension");
    const QString name = item.name();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

qint64 recursiveDelete(const FolderItem& item)
{
    requireItem(item, "recursiveDelete");
    const QString path = item.path();
    FileAccessWatch::note(FileAccessWatch::Access::Write, path);
    if (path == QLatin1String("/") || !isPresent(path) || isLocked(path))
        return -50;
    const QFileInfo info(path);
    const int parentFd = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 1;
    const bool ok = removeEntryAt(parentFd, QFile::encodeName(info.fileName()).constData());
    ::close(parentFd);
    return ok ? 0 : 1;
}

QString zntLoadText(const FolderItem& file, std::optional<QStringConverter::Encoding> encoding)
{
    if (file.isNull() || !file.isFile())
        return QString();
    QFile f(file.path());
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return zntDecodeText(f.readAll(), encoding);
}

QString zntDecodeText(const QByteArray& bytes, std::optional<QStringConverter::Encoding> encoding, TextBytes part)
{
    QStringConverter::Encoding chosen = encoding.value_or(QStringConverter::Utf8);
    qsizetype start = 0;
    if (bytes.startsWith("\xFE\xFF")) {
        chosen = QStringConverter::Utf16BE;
        start = 2;
    } else if (bytes.startsWith("\xFF\xFE")) {
        chosen = QStringConverter::Utf16LE;
        start = 2;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        chosen = QStringConverter::Utf8;
        start = 3;
    }
    // A text that names no encoding, nor marks one, is found out.
    if (!encoding && start == 0)
        return zntUndeclaredText(bytes, part);
    // The mark was dealt with above: the decoder keeps whatever follows as
    // is (a second mark is text).
    QStringDecoder decoder(chosen, QStringConverter::Flag::ConvertInitialBom | zntDecoderFlags(part));
    return decoder.decode(QByteArrayView(bytes).sliced(start));
}

bool zntSaveFile(const FolderItem& file, const QByteArray& bytes, QString* error)
{
    const FileSaver::Failure failure = FileSaver::save(file, bytes);
    if (!failure.isEmpty() && error)
        *error = failure.text();
    return failure.isEmpty();
}

FolderItem zntFileAutoRename(const FolderItem& item)
{
    if (item.isNull())
        return FolderItem();
    if (!isPresent(item.path()))
        return item;
    const FolderItem folder = item.parent();
    if (folder.isNull())
        return FolderItem();
    const QStringList parts = item.name().split(QLatin1Char('.'));
    const QString head = parts.first() + QLatin1Char('_');
    const QString tail = parts.size() > 1 ? QLatin1Char('.') + parts.mid(1).join(QLatin1Char('.')) : QString();
    for (qint64 n = 1;; ++n) {
        const FolderItem candidate = folder.child(head + QString::number(n) + tail);
        if (candidate.isNull())
            return FolderItem(); // a name the file system cannot take
        if (!isPresent(candidate.path()))
            return candidate;
    }
}

QString zntFileNameCheck(const QString& name, const QString& replacement)
{
    const auto isUnsafe = [](QChar c) {
        return c == QLatin1Char(':') || c == QLatin1Char('/') || c == QChar(0);
    };
    QString safeReplacement = replacement;
    safeReplacement.removeIf(isUnsafe);

    QString result;
    result.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (i == 0 && c == QLatin1Char('.'))
            result += QLatin1Char('_');
        else if (isUnsafe(c))
            result += safeReplacement;
        else
            result += c;
    }
    return result;
}

namespace {

enum class LastPart { CutAtAnchor, Whole };

FolderItem folderItemFromRelativePath(const QString& relativePath, const FolderItem& base, LastPart lastPart)
{
    if (relativePath.isEmpty())
        return FolderItem();
    FolderItem folder;
    if (base.isNull())
        folder = FolderItem(QDir::homePath());
    else
        folder = base.isFolder() ? base : base.parent();
    if (folder.isNull())
        return FolderItem();

    QStringList parts = relativePath.split(QLatin1Char('/'));
    if (!parts.isEmpty() && parts.first().isEmpty())
        parts.removeFirst();
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.isEmpty())
        return FolderItem();
    QString& last = parts.last();
    if (const qsizetype hash = last.indexOf(QLatin1Char('#')); hash >= 0 && lastPart == LastPart::CutAtAnchor)
        last.truncate(hash);

    // Resolve "." and ".." by name first, so that nothing can climb out of
    // the starting folder, whatever the links on the way.
    const std::optional<QStringList> resolved = zntConfinedPathNames(parts);
    if (!resolved)
        return FolderItem();
    const QStringList& names = *resolved;

    FolderItem item = folder;
    for (qsizetype i = 0; i < names.size(); ++i) {
        item = item.child(names.at(i));
        const bool isLast = i == names.size() - 1;
        if (item.isNull() || (isLast ? !item.exists() : !item.isFolder()))
            return FolderItem();
    }
    return item;
}

} // namespace

FolderItem zntFolderitemFromRelativePath(const QString& relativePath, const FolderItem& base)
{
    return folderItemFromRelativePath(relativePath, base, LastPart::CutAtAnchor);
}

FolderItem zntFolderitemFromRelativeFilePath(const QString& relativePath, const FolderItem& base)
{
    return folderItemFromRelativePath(relativePath, base, LastPart::Whole);
}

std::optional<QStringList> zntConfinedPathNames(const QStringList& parts)
{
    QStringList names;
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (names.isEmpty())
                return std::nullopt;
            names.removeLast();
            continue;
        }
        names.append(part);
    }
    if (names.isEmpty())
        return std::nullopt;
    return names;
}

quint64 zntFolderBytes(const FolderItem& folder)
{
    if (folder.isNull())
        return 0;
    quint64 total = 0;
    std::set<std::pair<dev_t, ino_t>> seen;
    addEntryBytesAt(AT_FDCWD, QFile::encodeName(folder.path()).constData(), total, seen);
    return total;
}

bool zntSameFileBytes(const FolderItem& a, const FolderItem& b)
{
    if (a.isNull() || b.isNull())
        return false;
    QFile left(a.path());
    QFile right(b.path());
    if (left.size() != right.size() || !left.open(QIODevice::ReadOnly) || !right.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 kPiece = 1 << 16;
    while (!left.atEnd()) {
        const QByteArray piece = left.read(kPiece);
        if (piece.isEmpty() || piece != right.read(kPiece))
            return false;
    }
    return right.atEnd();
}

} // namespace ZNTCoreLib
