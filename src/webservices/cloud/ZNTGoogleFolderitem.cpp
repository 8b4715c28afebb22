#include "webservices/cloud/ZNTGoogleFolderitem.h"

namespace ZNTGoogleServicesLib {

using ZNTWebServicesCoreLib::ZNTWSFolderitem;
using ZNTWebServicesCoreLib::ZNTWSFolderitemRef;

bool ZNTGoogleFolderitem::p_isFileResource(const Dictionary& data)
{
    return !data.isNull() && textOf(data.value(QStringLiteral("kind"))).compare(kFileKind, Qt::CaseInsensitive) == 0;
}

ZNTGoogleFolderitem::ZNTGoogleFolderitem() = default;

ZNTGoogleFolderitem::ZNTGoogleFolderitem(const Dictionary& data)
    : ZNTWSFolderitem(data)
{
}

ZNTGoogleFolderitem::ZNTGoogleFolderitem(const JsonItem& item)
    : ZNTWSFolderitem(p_isFileResource(item.toDictionary()) ? item : JsonItem())
{
    if (!p_isFileResource(item.toDictionary()))
        setData(Dictionary());
}

ZNTGoogleFolderitemRef ZNTGoogleFolderitem::fromResource(const QVariant& element)
{
    const Dictionary data = Dictionary::fromVariant(element);
    auto record = std::make_shared<ZNTGoogleFolderitem>(data);
    if (!p_isFileResource(data))
        record->setData(Dictionary());
    return record;
}

bool ZNTGoogleFolderitem::isValid() const
{
    return !title().isEmpty();
}

quint64 ZNTGoogleFolderitem::length() const
{
    return unsignedForKey(QStringLiteral("fileSize"));
}

bool ZNTGoogleFolderitem::deleted() const
{
    return booleanOf(valueForKeyDictionary(QStringLiteral("labels"), QStringLiteral("trashed")));
}

QString ZNTGoogleFolderitem::name() const
{
    const QString original = textForKey(QStringLiteral("originalFilename"));
    return original.isEmpty() ? title() : original;
}

bool ZNTGoogleFolderitem::directory() const
{
    return mimeType().compare(kFolderMimeType, Qt::CaseInsensitive) == 0;
}

QString ZNTGoogleFolderitem::id() const
{
    return textForKey(QStringLiteral("id"));
}

QString ZNTGoogleFolderitem::modificationDate() const
{
    return textForKey(QStringLiteral("modifiedDate"));
}

QList<ZNTWSFolderitemRef> ZNTGoogleFolderitem::items() const
{
    QList<ZNTWSFolderitemRef> out;
    if (!directory())
        return out;
    out.reserve(mChildren->size());
    for (const ZNTGoogleFolderitemRef& child : *mChildren)
        out.append(child);
    return out;
}

QString ZNTGoogleFolderitem::fileExtension() const
{
    return textForKey(QStringLiteral("fileExtension"));
}

QString ZNTGoogleFolderitem::locationID() const
{
    return id();
}

QString ZNTGoogleFolderitem::md5Checksum() const
{
    return textForKey(QStringLiteral("md5Checksum"));
}

quint64 ZNTGoogleFolderitem::usedBytes() const
{
    return unsignedForKey(QStringLiteral("quotaBytesUsed"));
}

qint64 ZNTGoogleFolderitem::version() const
{
    return integerForKey(QStringLiteral("version"));
}

QString ZNTGoogleFolderitem::creationDate() const
{
    return textForKey(QStringLiteral("createdDate"));
}

QString ZNTGoogleFolderitem::kind() const
{
    return textForKey(QStringLiteral("kind"));
}

QString ZNTGoogleFolderitem::selfLink() const
{
    return textForKey(QStringLiteral("selfLink"));
}

QString ZNTGoogleFolderitem::eTag() const
{
    return textForKey(QStringLiteral("etag"));
}

QStringList ZNTGoogleFolderitem::parentsID() const
{
    QStringList ids;
    for (const QVariant& parent : valueForKey(QStringLiteral("parents")).toList()) {
        const Dictionary reference = Dictionary::fromVariant(parent);
        if (reference.isNull())
            continue;
        const QString id = textOf(reference.value(QStringLiteral("id")));
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

QList<ZNTGoogleResourceRef> ZNTGoogleFolderitem::parents() const
{
    QList<ZNTGoogleResourceRef> references;
    for (const QVariant& parent : valueForKey(QStringLiteral("parents")).toList()) {
        const Dictionary reference = Dictionary::fromVariant(parent);
        if (!reference.isNull())
            references.append(std::make_shared<ZNTGoogleResource>(reference));
    }
    return references;
}

void ZNTGoogleFolderitem::setParentsID(const QStringList& ids)
{
    setValueForKey(QStringLiteral("parents"), ids);
}

QString ZNTGoogleFolderitem::title() const
{
    return textForKey(QStringLiteral("title"));
}

void ZNTGoogleFolderitem::setTitle(const QString& title)
{
    if (!title.isEmpty())
        setValueForKey(QStringLiteral("title"), title);
}

QString ZNTGoogleFolderitem::description() const
{
    return textForKey(QStringLiteral("description"));
}

void ZNTGoogleFolderitem::setDescription(const QString& description)
{
    setValueForKey(QStringLiteral("description"), description);
}

QString ZNTGoogleFolderitem::mimeType() const
{
    return textForKey(QStringLiteral("mimeType"));
}

void ZNTGoogleFolderitem::setMimeType(const QString& mimeType)
{
    setValueForKey(QStringLiteral("mimeType"), mimeType);
}

ZNTGoogleFolderitem::Children ZNTGoogleFolderitem::children() const
{
    return directory() ? mChildren : nullptr;
}

void ZNTGoogleFolderitem::setItems(const Children& items)
{
    if (!directory() || !items)
        return;
    if (items->isEmpty())
        mChildren->clear();
    else
        mChildren = items;
}

} // namespace ZNTGoogleServicesLib
