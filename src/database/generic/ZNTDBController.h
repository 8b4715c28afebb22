#pragma once
// ZNTDBController: what entities and other holders use of a database
// controller without knowing its class; an entity's owner has this type.
// ZNTDB implements it (see ZNTDB.h for the contract of each operation, its
// threads and its failures).

#include "core/FolderItem.h"
#include "database/generic/ZNTDBFinder.h"
#include "database/generic/ZNTDBStorable.h"

#include <QStringList>
#include <QVariant>

namespace ZNTDatabaseLib {

class ZNTDBController {
public:
    virtual ~ZNTDBController() = default;

    virtual qint64 error() const = 0;
    virtual bool isValid() const = 0;
    virtual bool insert(const ZNTDBStorableRef& entity) = 0;
    virtual bool remove(const ZNTDBStorableRef& entity) = 0;
    virtual bool update(const ZNTDBStorableRef& entity) = 0;
    virtual QVariantList automaticList(const QString& table, const QString& field, const QString& direction) = 0;
    virtual QVariant source() const = 0;
    virtual ZNTDBStorableList fetch(const ZNTDBFinder& finder) = 0;
    virtual bool createBackupCopy(const QVariant& destination) = 0;
    virtual qint64 rowCount(const QString& table) = 0;
    virtual void dumpDbSchema(const FolderItem& file) = 0;
    virtual ZNTDBStorableList fetchAll(const QString& table, const QStringList& sortFields, bool ascending) = 0;
    virtual ZNTDBStorableList fetch(const QString& sql) = 0;
    virtual bool optimize() = 0;
    virtual void compact() = 0;
    virtual qint64 maxRowID(const QString& table) = 0;
};

using ZNTDBControllerRef = std::shared_ptr<ZNTDBController>;

} // namespace ZNTDatabaseLib
