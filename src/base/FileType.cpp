/*
 * Keeps one process-wide list of the file types that have been asked for their name, and tests
 * extensions and items against a type's own list. toString() fills the list, and the static
 * look-ups read it.
 */
#include "base/FileType.h"

#include "core/FileUtilities.h"

namespace {

QList<const FileType*>& registry()
{
    static QList<const FileType*> types;
    return types;
}

} // namespace

QString FileType::toString() const
{
    // The list holds the object's address, not a copy, so a registered type must stay alive and in
    // place while the list is in use.
    if (!registry().contains(this))
        registry().append(this);
    return Name;
}

QStringList FileType::extensionList() const
{
    // Splitting an empty text would give one empty part instead of an empty list.
    return Extensions.isEmpty() ? QStringList() : Extensions.split(QLatin1Char(';'));
}

bool FileType::hasExtension(const QString& dottedExtension) const
{
    // Exact after lower-casing: the list is written in lower case.
    return !dottedExtension.isEmpty() && extensionList().contains(dottedExtension.toLower(), Qt::CaseSensitive);
}

bool FileType::matches(const FolderItem& item) const
{
    if (item.isNull())
        return false;
    return hasExtension(QLatin1Char('.') + ZNTCoreLib::fileExtension(item));
}

QString FileType::nameFilter() const
{
    QStringList patterns;
    for (const QString& extension : extensionList())
        patterns.append(QLatin1Char('*') + extension);
    return patterns.isEmpty() ? Name : QStringLiteral("%1 (%2)").arg(Name, patterns.join(QLatin1Char(' ')));
}

QList<const FileType*> FileType::registeredTypes()
{
    return registry();
}

const FileType* FileType::registeredType(const QString& name)
{
    // Of two types with the same name, the one registered first is found.
    for (const FileType* type : registry()) {
        if (type->Name.compare(name, Qt::CaseInsensitive) == 0)
            return type;
    }
    return nullptr;
}

void FileType::testOnlyClearRegistry()
{
    registry().clear();
}
