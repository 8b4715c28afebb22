#include "database/generic/ZNTDBEntity.h"

#include "core/PictureService.h"
#include "database/generic/ZNTDBController.h"

namespace ZNTDatabaseLib {

const QString ZNTDBEntity::kTableKey = QStringLiteral("dbTable");

const ZNTCoreLib::ZNTObjectWithProperties& ZNTDBEntity::pp_bare()
{
    static const ZNTDBEntity bare = [] {
        ZNTDBEntity entity;
        entity.mStorage = Dictionary();
        return entity;
    }();
    return bare;
}

ZNTDBEntity::ZNTDBEntity(const Dictionary& data)
    : ZNTObjectWithProperties(pp_bare())   // no dictionary made only to be replaced: rows come by the thousand
{
    setData(data);
}

QVariant ZNTDBEntity::valueForKey(const QVariant& key) const
{
    const QVariant value = ZNTObjectWithProperties::valueForKey(key);
    if (value.metaType().id() != QMetaType::QByteArray || !p_isKeyPicture(key.toString()))
        return value;
    if (!pictureService())
        return value;
    return decodedPicture(value.toByteArray());
}

QString ZNTDBEntity::nameOfAssociatedDBTable() const
{
    // Asked for every row written: a walk over the keys, which are mostly
    // shared texts, costs less than the keyed look-up and finds the same key
    // (a dictionary holds one key per spelling that differs only in case).
    for (const auto& [key, value] : mStorage) {
        if (key.metaType().id() != QMetaType::QString)
            continue;
        const QString& name = *static_cast<const QString*>(key.constData());
        if (name.size() == kTableKey.size() && name.compare(kTableKey, Qt::CaseInsensitive) == 0)
            return value.toString();
    }
    return QString();
}

bool ZNTDBEntity::exists() const
{
    return false;
}

bool ZNTDBEntity::isStorable() const
{
    return isValid() && !nameOfAssociatedDBTable().isEmpty();
}

void ZNTDBEntity::setOwner(const std::shared_ptr<ZNTDBController>& owner)
{
    if (!owner)
        mOwner.reset();
    else if (owner->isValid())
        mOwner = owner;
}

QList<ZNTDBStorableLinkRef> ZNTDBEntity::links() const
{
    return QList<ZNTDBStorableLinkRef>();
}

bool ZNTDBEntity::p_isKeyPicture(const QString& key) const
{
    return key.compare(QLatin1String("picture"), Qt::CaseInsensitive) == 0;
}

} // namespace ZNTDatabaseLib
