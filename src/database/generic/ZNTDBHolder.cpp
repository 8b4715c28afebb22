// ZNTDBHolder: the controller calls, forwarded to the held controller.
#include "database/generic/ZNTDBHolder.h"

namespace ZNTDatabaseLib {

// Passes each call to the one held controller and hands back its answer unchanged, so the holder
// keeps no status or result of its own and a derived class overrides just the calls it treats
// differently.
ZNTDBHolder::ZNTDBHolder(std::shared_ptr<ZNTDB> controller)
    : mController(std::move(controller))
{
    // Later calls dereference the pointer untested, so null must be ruled out here.
    Q_ASSERT(mController);
}

ZNTDBHolder::~ZNTDBHolder() = default;

bool ZNTDBHolder::p_connectHeld(const ZNTDBConnectorRef& connector)
{
    // Set before connecting, so the owner is already in place while the connection is made. Inside
    // a constructor weak_from_this() is still empty, so call this only once a shared_ptr holds the
    // object.
    mController->setRecordOwner(weak_from_this());
    return mController->connect(connector);
}

bool ZNTDBHolder::insert(const ZNTDBStorableRef& entity)
{
    return mController->insert(entity);
}

bool ZNTDBHolder::remove(const ZNTDBStorableRef& entity)
{
    return mController->remove(entity);
}

bool ZNTDBHolder::update(const ZNTDBStorableRef& entity)
{
    return mController->update(entity);
}

ZNTDBStorableList ZNTDBHolder::fetch(const ZNTDBFinder& finder)
{
    return mController->fetch(finder);
}

// Empty text gives an empty list and leaves the previous error status standing.
ZNTDBStorableList ZNTDBHolder::fetch(const QString& sql)
{
    return mController->fetch(sql);
}

ZNTDBStorableList ZNTDBHolder::fetchAll(const QString& table, const QStringList& sortFields, bool ascending)
{
    return mController->fetchAll(table, sortFields, ascending);
}

// The direction is trimmed and upper-cased, so " desc " works; anything but ASC or DESC gives an
// empty list.
QVariantList ZNTDBHolder::automaticList(const QString& table, const QString& field, const QString& direction)
{
    return mController->automaticList(table, field, direction);
}

qint64 ZNTDBHolder::rowCount(const QString& table)
{
    return mController->rowCount(table);
}

qint64 ZNTDBHolder::maxRowID(const QString& table)
{
    return mController->maxRowID(table);
}

bool ZNTDBHolder::createBackupCopy(const QVariant& destination)
{
    return mController->createBackupCopy(destination);
}

bool ZNTDBHolder::optimize()
{
    return mController->optimize();
}

void ZNTDBHolder::compact()
{
    mController->compact();
}

void ZNTDBHolder::dumpDbSchema(const FolderItem& file)
{
    mController->dumpDbSchema(file);
}

} // namespace ZNTDatabaseLib
