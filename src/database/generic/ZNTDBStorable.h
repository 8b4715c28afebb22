#pragma once
// ZNTDBStorable: what the database controller needs of a row object to
// insert, update, remove and hand it out. The controller never looks at a
// row's class, only at this interface: the table it belongs to, whether it
// may be written, its column values (a dictionary of column name to value,
// shared with the controller, never copied), its owning controller and the
// links it declares.
// Used by one thread at a time; nothing here fails with a status.

#include "core/Dictionary.h"
#include "database/generic/ZNTDBStorableLink.h"

#include <QList>
#include <QString>
#include <memory>

namespace ZNTDatabaseLib {

class ZNTDBController;

class ZNTDBStorable {
public:
    virtual ~ZNTDBStorable() = default;

    virtual QString nameOfAssociatedDBTable() const = 0;
    virtual bool exists() const = 0;                      // already stored (the controller never asks)
    virtual bool isStorable() const = 0;                  // may be written
    virtual Dictionary data() const = 0;                  // shared, or none
    virtual void setData(const Dictionary& data) = 0;
    virtual std::shared_ptr<ZNTDBController> owner() const = 0;
    virtual void setOwner(const std::shared_ptr<ZNTDBController>& owner) = 0;
    virtual QList<ZNTDBStorableLinkRef> links() const = 0;
};

using ZNTDBStorableRef = std::shared_ptr<ZNTDBStorable>;
using ZNTDBStorableList = QList<ZNTDBStorableRef>;

} // namespace ZNTDatabaseLib
