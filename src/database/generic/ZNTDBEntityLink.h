#pragma once
// ZNTDBEntityLink: the generic declared link, a property dictionary with the
// link type under "j_type" and the four names under "l_table", "l_field",
// "r_table" and "r_field" (frozen: links are restored from such
// dictionaries). Valid once its type is 1 to 3 and all four names are set;
// a name can be replaced, never cleared. A link keeps no owner.
// Threads: one at a time. Nothing here sets a status.

#include "core/ZNTObjectWithProperties.h"
#include "database/generic/ZNTDBStorableLink.h"

namespace ZNTDatabaseLib {

class ZNTDBEntityLink : public ZNTCoreLib::ZNTObjectWithProperties, public ZNTDBStorableLink {
public:
    explicit ZNTDBEntityLink(linkTypes type);        // names stay absent until set
    explicit ZNTDBEntityLink(const Dictionary& data); // shared, not copied

    bool isValid() const override;
    std::shared_ptr<ZNTDBController> owner() const override { return nullptr; }
    void setOwner(const std::shared_ptr<ZNTDBController>&) override {}
    linkTypes type() const override;                 // none for anything but 1, 2 or 3
    void setType(linkTypes type) override;           // stored unchecked
    QString fromTable() const override;
    QString fromField() const override;
    QString toTable() const override;
    QString toField() const override;
    // An empty name changes nothing.
    void setFromField(const QString& field) override;
    void setFromTable(const QString& table) override;
    void setToTable(const QString& table) override;
    void setToField(const QString& field) override;

protected:
    ZNTDBEntityLink() = default;                     // a link is made with a type or a dictionary

private:
    void p_setName(const QString& key, const QString& name);
};

using ZNTDBEntityLinkRef = std::shared_ptr<ZNTDBEntityLink>;

} // namespace ZNTDatabaseLib
