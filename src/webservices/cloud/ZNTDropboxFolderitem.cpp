#include "webservices/cloud/ZNTDropboxFolderitem.h"

#include "webservices/cloud/ZNTDropboxFolderitemV2.h"

namespace ZNTDropBoxLib {

bool ZNTDropboxFolderitem::isValid() const
{
    return !path().isEmpty();
}

qint64 ZNTDropboxFolderitem::count() const
{
    return p_contents().size();
}

quint64 ZNTDropboxFolderitem::length() const
{
    const qint64 bytes = integerForKey(QStringLiteral("bytes"));
    return bytes < 0 ? 0 : quint64(bytes);
}

bool ZNTDropboxFolderitem::deleted() const
{
    return booleanForKey(QStringLiteral("is_deleted"));
}

QString ZNTDropboxFolderitem::name() const
{
    return ZNTDropboxFolderitemV2::nameOfPath(path());
}

bool ZNTDropboxFolderitem::directory() const
{
    return booleanForKey(QStringLiteral("is_dir"));
}

QString ZNTDropboxFolderitem::id() const
{
    return textForKey(QStringLiteral("rev"));
}

QString ZNTDropboxFolderitem::modificationDate() const
{
    return textForKey(QStringLiteral("modified"));
}

QString ZNTDropboxFolderitem::lengthDescription() const
{
    return uuuu_sizeDescription();
}

QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> ZNTDropboxFolderitem::items() const
{
    QList<ZNTWebServicesCoreLib::ZNTWSFolderitemRef> children;
    for (const QVariant& entry : p_contents()) {
        const Dictionary child = Dictionary::fromVariant(entry);
        if (!child.isNull())
            children.append(std::make_shared<ZNTDropboxFolderitem>(child));
    }
    return children;
}

QString ZNTDropboxFolderitem::fileExtension() const
{
    const QString itemName = name();
    const qsizetype dot = itemName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : itemName.mid(dot + 1);
}

QString ZNTDropboxFolderitem::locationID() const
{
    return path();
}

QString ZNTDropboxFolderitem::path() const
{
    return textForKey(QStringLiteral("path"));
}

QString ZNTDropboxFolderitem::uuuu_sizeDescription() const
{
    return textForKey(QStringLiteral("size"));
}

QString ZNTDropboxFolderitem::uuuu_teamID() const
{
    return textOf(valueForKeyDictionary(QStringLiteral("team"), QStringLiteral("team_id")));
}

QString ZNTDropboxFolderitem::root() const
{
    return textForKey(QStringLiteral("root"));
}

bool ZNTDropboxFolderitem::hasThumbnail() const
{
    return booleanForKey(QStringLiteral("thumb_exists"));
}

QString ZNTDropboxFolderitem::hash() const
{
    return textForKey(QStringLiteral("hash"));
}

QVariantList ZNTDropboxFolderitem::p_contents() const
{
    const QVariant contents = valueForKey(QStringLiteral("contents"));
    if (!directory() || contents.metaType() != QMetaType::fromType<QVariantList>())
        return QVariantList();
    return contents.toList();
}

} // namespace ZNTDropBoxLib
