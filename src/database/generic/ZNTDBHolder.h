#pragma once
// ZNTDBHolder: a class that holds a controller (rather than being one) and
// stands as the owner of the entities that controller reads and writes. A
// database with more to it than its connection (the library database)
// derives from it: its records then hold it as their owner, so that code
// that asks a record's owner finds the holder with what it adds, and the
// holder lives as long as its records do. The controller calls below
// forward to the held controller (see ZNTDB.h for their contracts); a
// holder changes those it does differently.
//
// Ownership: create it with std::make_shared: the held controller stamps
// the holder on its entities from the first p_connectHeld() on (a holder
// not held by a shared_ptr gives them none, as a controller would). The
// holder keeps the controller, which keeps only a weak reference back.
// Threads and failures: those of the held controller; the status is the
// controller's. Like the controller, a holder is a ZNTObject (notices carry
// it as one).

#include "database/generic/ZNTDB.h"

namespace ZNTDatabaseLib {

class ZNTDBHolder : public ZNTCoreLib::ZNTObject,
                    public ZNTDBController,
                    public std::enable_shared_from_this<ZNTDBHolder> {
public:
    explicit ZNTDBHolder(std::shared_ptr<ZNTDB> controller); // requires controller
    ~ZNTDBHolder() override;

    qint64 error() const override { return mController->error(); }
    bool isValid() const override { return mController->isValid(); }
    void defaultStatus() override { mController->defaultStatus(); }
    QVariant source() const override { return mController->source(); }
    bool insert(const ZNTDBStorableRef& entity) override;
    bool remove(const ZNTDBStorableRef& entity) override;
    bool update(const ZNTDBStorableRef& entity) override;
    ZNTDBStorableList fetch(const ZNTDBFinder& finder) override;
    ZNTDBStorableList fetch(const QString& sql) override;
    ZNTDBStorableList fetchAll(const QString& table, const QStringList& sortFields, bool ascending) override;
    QVariantList automaticList(const QString& table, const QString& field, const QString& direction) override;
    qint64 rowCount(const QString& table) override;
    qint64 maxRowID(const QString& table) override;
    bool createBackupCopy(const QVariant& destination) override;
    bool optimize() override;
    void compact() override;
    void dumpDbSchema(const FolderItem& file) override;

protected:
    // Connects the held controller through connector, with this holder as
    // the owner it stamps; answers isValid().
    bool p_connectHeld(const ZNTDBConnectorRef& connector);

    const std::shared_ptr<ZNTDB> mController;        // set once in the constructor
};

} // namespace ZNTDatabaseLib
