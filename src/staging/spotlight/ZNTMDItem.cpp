/*
 * Gathers a file's attributes into an ordered list of name and value pairs and answers lookups
 * from it. The constructors only check and store a path; the first lookup runs pp_load, which
 * fills the list and then the separate list of names, and later lookups reuse both. The reader
 * belongs to the whole process and sits behind a mutex, while an item's own lists have no lock.
 */
#include "staging/spotlight/ZNTMDItem.h"

#include "core/FormatRegistry.h"
#include "core/ZNTException.h"

#include <QFileInfo>
#include <QMutex>

namespace ZNTSpotlightLib {

namespace {

QMutex gReaderMutex;
std::shared_ptr<const ZNTMDAttributeReader> gReader; // guarded by gReaderMutex

} // namespace

ZNTMDItem::ZNTMDItem(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        throw ZNTCoreLib::ZNTException(-50, QStringLiteral("Invalid Path"), this);
    // Stored absolute, so a later change of the working directory does not make the item mean
    // another file.
    mPath = QFileInfo(path).absoluteFilePath();
}

ZNTMDItem::ZNTMDItem(const FolderItem& file)
{
    if (file.isNull())
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("Nil Object Passed"), this);
    if (!file.exists())
        throw ZNTCoreLib::ZNTException(1000, QStringLiteral("File not existing"), this);
    mPath = file.path();
}

void ZNTMDItem::setAttributeReader(std::shared_ptr<const ZNTMDAttributeReader> reader)
{
    QMutexLocker lock(&gReaderMutex);
    gReader = std::move(reader);
}

std::shared_ptr<const ZNTMDAttributeReader> ZNTMDItem::attributeReader()
{
    // The caller gets its own reference: a reader in use outlives its replacement, and its slow
    // file reading happens outside the lock.
    QMutexLocker lock(&gReaderMutex);
    return gReader;
}

void ZNTMDItem::pp_load() const
{
    if (mLoaded)
        return;
    mLoaded = true;
    const QFileInfo info(mPath);
    mAttributes.append({QStringLiteral("kMDItemPath"), mPath});
    mAttributes.append({QStringLiteral("kMDItemFSName"), info.fileName()});
    mAttributes.append({QStringLiteral("kMDItemDisplayName"), info.fileName()});
    if (const FormatRegistry::Format* format = FormatRegistry::find(info.suffix())) {
        if (format->hasDescriptor())
            mAttributes.append({QStringLiteral("kMDItemKind"), format->name});
    }
    // A query's result may have vanished by now; it then has no date but still has its path and
    // names.
    if (info.exists())
        mAttributes.append({QStringLiteral("kMDItemContentModificationDate"), info.lastModified()});
    if (const auto reader = attributeReader()) {
        // hasKey ignores case and sees what was just appended, so of two equal names from the
        // reader the first wins.
        for (auto& [name, value] : reader->attributes(mPath)) {
            // The file system's own answers stay: a reader adds, it does not replace.
            if (!name.isEmpty() && value.isValid() && !hasKey(name))
                mAttributes.append({name, value});
        }
    }
    for (const auto& attribute : mAttributes)
        mmKeys.append(attribute.first);
}

const QStringList& ZNTMDItem::keys() const
{
    pp_load();
    return mmKeys;
}

QVariant ZNTMDItem::value(const QString& name) const
{
    pp_load();
    for (const auto& [key, value] : mAttributes) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool ZNTMDItem::hasKey(const QString& name) const
{
    pp_load(); // returns at once while loading: mLoaded is set first
    for (const auto& attribute : mAttributes) {
        if (attribute.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<Pair> ZNTMDItem::values(const QStringList& names) const
{
    pp_load();
    QList<Pair> found;
    for (const auto& [key, value] : mAttributes) {
        // A name asked for twice still gives one pair, since the loop runs over the item's
        // attributes.
        if (names.contains(key, Qt::CaseInsensitive))
            found.append(Pair(key, value));
    }
    return found;
}

FolderItem ZNTMDItem::file() const
{
    return FolderItem(mPath);
}

} // namespace ZNTSpotlightLib
