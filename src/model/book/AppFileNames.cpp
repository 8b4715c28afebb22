#include "model/book/AppFileNames.h"

#include <QDir>
#include <QFileInfo>

namespace AppFileNames {

namespace {
constexpr int kMaxNameLength = 200;

QString pp_clean(const QString& name)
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
    out = out.trimmed();
    while (!out.isEmpty() && (out.endsWith(u'.') || out.endsWith(u' ')))
        out.chop(1);
    if (out.startsWith(u'.'))
        out[0] = u'_';
    if (out.size() > kMaxNameLength)
        out.truncate(kMaxNameLength);
    return out;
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

QString safeName(const QString& name, const QString& fallback)
{
    QString out = pp_clean(name);
    if (out.isEmpty())
        out = pp_clean(fallback);
    if (out.isEmpty())
        out = QStringLiteral("Untitled");
    return out;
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
    if (child.isNull() || child == folder || !isInside(child, folder))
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
