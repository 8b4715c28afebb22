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

// Removes the entry name of the open folder dirFd, and everything below it
// when it is a folder. Links are removed, never followed. Works on raw bytes,
// so names that are not valid UTF-8 go too.
bool removeEntryAt(int dirFd, const char* name)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;

    bool ok = true;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ok = false;
    } else if (DIR* dir = ::fdopendir(fd)) {
        // Names first, deletion second: the folder is not changed while read.
        std::vector<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray child(entry->d_name);
            if (child != "." && child != "..")
                names.push_back(child);
        }
        for (const QByteArray& child : names)
            ok = removeEntryAt(::dirfd(dir), child.constData()) && ok;
        ::closedir(dir); // closes fd
    } else {
        ::close(fd);
        ok = false;
    }
    if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        ok = false;
    return ok;
}

// Adds the apparent size of the entry name of the open folder dirFd, and of
// everything below it when it is a folder, to total; an inode with several
// names (a hard link) counts once. Links are counted, never followed.
void addEntryBytesAt(int dirFd, const char* name, quint64& total, std::set<std::pair<dev_t, ino_t>>& seen)
{
    struct stat st;
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (!S_ISDIR(st.st_mode) && st.st_nlink > 1 && !seen.insert({st.st_dev, st.st_ino}).second)
        return;
    total += quint64(std::max<off_t>(0, st.st_size));
    if (!S_ISDIR(st.st_mode))
        return;
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            addEntryBytesAt(::dirfd(dir), entry->d_name, total, seen);
    }
    ::closedir(dir); // closes fd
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
