#pragma once
// ZNTDBEntity: the generic row. Its property dictionary holds one entry per
// column (key = column name, value = the column's value); the reserved key
// "dbTable" names the row's table. The record classes of the library derive
// from it, give their table name and declare their links.
//
// Ownership: the entity holds a counted reference to its owning controller,
// so the controller lives at least as long as its entities; the controller
// keeps none of them. The dictionary is shared with whoever set it or read it
// through data(); it is never copied.
// Threads: one at a time. Nothing here sets a status: failures show as an
// empty table name, false from isStorable(), none from valueForKey().

#include "core/ZNTObjectWithProperties.h"
#include "database/generic/ZNTDBStorable.h"

namespace ZNTDatabaseLib {

class ZNTDBEntity : public ZNTCoreLib::ZNTObjectWithProperties, public ZNTDBStorable {
public:
    static const QString kTableKey;                  // "dbTable"

    ZNTDBEntity() = default;                         // an empty dictionary, no owner
    // Takes data over (shared, not copied); none gives an invalid entity.
    explicit ZNTDBEntity(const Dictionary& data);

    // The stored value; bytes under a picture key (p_isKeyPicture) come back
    // decoded as a picture (none when they are no picture), every time: the
    // dictionary keeps the bytes. Without an installed picture codec the
    // bytes come back as they are.
    QVariant valueForKey(const QVariant& key) const;

    QString nameOfAssociatedDBTable() const override; // "dbTable" as text; empty when absent
    bool exists() const override;                     // false here; records know better
    bool isStorable() const override;                 // valid and a table name
    Dictionary data() const override { return mStorage; }
    void setData(const Dictionary& data) override { ZNTObjectWithProperties::setData(data); }
    std::shared_ptr<ZNTDBController> owner() const override { return mOwner; }
    // none clears the owner; a controller becomes the owner only when it is
    // connected (isValid), otherwise the owner stays as it was.
    void setOwner(const std::shared_ptr<ZNTDBController>& owner) override;
    QList<ZNTDBStorableLinkRef> links() const override; // a new empty list

protected:
    ZNTDBEntity(const ZNTDBEntity&) = default;
    virtual bool p_isKeyPicture(const QString& key) const; // "picture", letter case ignored

private:
    static const ZNTObjectWithProperties& pp_bare(); // an entity without a dictionary, to copy from

    std::shared_ptr<ZNTDBController> mOwner;
};

using ZNTDBEntityRef = std::shared_ptr<ZNTDBEntity>;

} // namespace ZNTDatabaseLib
