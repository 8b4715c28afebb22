#include "model/book/AppFileNames.h"

#include "core/FileUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>

namespace AppFileNames {

namespace {
// The longest prefix of text that takes at most maxBytes bytes of UTF-8 and
// ends on a grapheme boundary: never inside a surrogate pair, a combining
// sequence or an emoji sequence.
QString pp_cutToBytes(const QString& text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        bytes += QStringView(text).sliced(kept, at - kept).toUtf8().size();
        if (bytes > maxBytes)
            break;
        kept = at;
    }
    return text.left(kept);
}

// Trailing blanks and dots go: some systems drop them, and "name." would
// read as an empty extension.
QString pp_trimEnd(QString text)
{
    text = text.trimmed();
    while (!text.isEmpty() && (text.endsWith(u'.') || text.endsWith(u' ')))
        text.chop(1);
    return text;
}

QString pp_clean(const QString& name, qsizetype maxBytes)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            continue;
        if (c == u'/' || c == u'\\' || c == u':')
            out += u'-';
        else
            out += c;
    }
    out = pp_trimEnd(out);
    if (out.startsWith(u'.'))
        out[0] = u'_';
    return pp_trimEnd(pp_cutToBytes(out, maxBytes));
}

// The canonical form of a path that may not exist yet: the deepest existing
// ancestor resolved, the rest appended.
QString pp_resolved(const QString& path)
{
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int slash = existing.lastIndexOf(u'/');
        if (slash < 0)
            break;
        rest.prepend(existing.mid(slash + 1));
        existing = slash == 0 ? QStringLiteral("/") : existing.left(slash);
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString& part : rest)
        canonical = canonical.endsWith(u'/') ? QString(canonical + part) : QString(canonical + u'/' + part);
    return QDir::cleanPath(canonical);
}
} // namespace

QString safeName(const QString& name, const QString& fallback, qsizetype reservedBytes)
{
    const qsizetype maxBytes = qMax<qsizetype>(kMinNameBytes, kMaxNameBytes - reservedBytes);
    QString out = pp_clean(name, maxBytes);
    if (out.isEmpty())
        out = pp_clean(fallback, maxBytes);
    if (out.isEmpty())
        out = QStringLiteral("Untitled");
    return out;
}

QString safeFileName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
    const qsizetype extensionBytes = extension.toUtf8().size();
    // Only an extension that is safe as it is stays apart from the name.
    if (extension.isEmpty() || extensionBytes > kMaxExtensionBytes || pp_clean(extension, extensionBytes) != extension)
        return safeName(fileName);
    return safeName(fileName.left(dot), QString(), extensionBytes + 1) + u'.' + extension;
}

bool isLink(const FolderItem& item)
{
    return !item.isNull() && QFileInfo(item.path()).isSymLink();
}

bool isTaken(const FolderItem& item)
{
    return !item.isNull() && (item.exists() || isLink(item));
}

FolderItem freeChild(const FolderItem& folder, const QString& name)
{
    const FolderItem item = folder.child(name);
    if (item.isNull())
        return {};
    if (!isTaken(item))
        return confinedChild(folder, name);
    const FolderItem renamed = ZNTCoreLib::zntFileAutoRename(item);
    return renamed.isNull() ? FolderItem() : confinedChild(folder, renamed.name());
}

FolderItem freeCopyChild(const FolderItem& folder, const QString& fileName,
                         const std::function<bool(const FolderItem&)>& isCopy)
{
    const auto copyThere = [&](const FolderItem& item) {
        return isCopy && !isLink(item) && item.isFile() && isCopy(item);
    };
    const FolderItem item = folder.child(fileName);
    if (item.isNull())
        return {};
    if (!isTaken(item) || copyThere(item))
        return confinedChild(folder, fileName);
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const bool hasExtension = dot > 0 && fileName.size() - dot - 1 <= kMaxExtensionBytes;
    const QString base = hasExtension ? fileName.left(dot) : fileName;
    const QString extension = hasExtension ? fileName.mid(dot) : QString();
    const QString head = safeName(base, QString(), extension.toUtf8().size() + kRenameBytes);
    // Bounded: a folder holding this many copies of one name is a fault of its own.
    for (int n = 2; n < 100000; ++n) {
        const QString name = head + QStringLiteral(" (%1)").arg(n) + extension;
        const FolderItem candidate = folder.child(name);
        if (!isTaken(candidate) || copyThere(candidate))
            return confinedChild(folder, name);
    }
    return {};
}

bool isInside(const FolderItem& item, const FolderItem& folder)
{
    if (item.isNull() || folder.isNull())
        return false;
    const QString base = pp_resolved(folder.path());
    const QString path = pp_resolved(item.path());
    if (path == base)
        return true;
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    return path.startsWith(prefix);
}

FolderItem confinedChild(const FolderItem& folder, const QString& name)
{
    if (folder.isNull() || name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
        return {};
    const FolderItem child = folder.child(name);
    // A link, dangling or not, is never a destination: writing would follow
    // it. Any other child of one name lies inside its folder (its canonical
    // path is the folder's with that name), which needs no resolving.
    if (child.isNull() || child == folder || isLink(child))
        return {};
    return child;
}

FolderItem safeChild(const FolderItem& folder, const QString& name, const QString& fallback)
{
    return confinedChild(folder, safeName(name, fallback));
}

bool isLanguageCode(const QString& code)
{
    if (code.size() != 2)
        return false;
    for (const QChar c : code) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

} // namespace AppFileNames
