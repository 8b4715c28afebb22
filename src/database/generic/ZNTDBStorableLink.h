#pragma once
// ZNTDBStorableLink: a declared link from a field of one table to a field of
// another. When the controller removes a row, it also deletes the rows of
// toTable() whose toField() equals the row's value of fromField(), for every
// valid link the row declares; the link's type and fromTable() play no part.
// Used by one thread at a time; failures show as isValid() answering false.

#include <QString>
#include <memory>

namespace ZNTDatabaseLib {

class ZNTDBController;

// Link types. 0 is no type (an invalid link); the record classes declare
// type1, and the controller treats the three types alike. Stored in link
// dictionaries: frozen.
enum class linkTypes : qint64 { none = 0, type1 = 1, type2 = 2, type3 = 3 };

class ZNTDBStorableLink {
public:
    virtual ~ZNTDBStorableLink() = default;

    virtual bool isValid() const = 0;
    virtual std::shared_ptr<ZNTDBController> owner() const = 0;
    virtual void setOwner(const std::shared_ptr<ZNTDBController>& owner) = 0;
    virtual linkTypes type() const = 0;
    virtual void setType(linkTypes type) = 0;
    virtual QString fromTable() const = 0;
    virtual QString fromField() const = 0;
    virtual QString toTable() const = 0;
    virtual QString toField() const = 0;
    virtual void setFromField(const QString& field) = 0;
    virtual void setFromTable(const QString& table) = 0;
    virtual void setToTable(const QString& table) = 0;
    virtual void setToField(const QString& field) = 0;
};

using ZNTDBStorableLinkRef = std::shared_ptr<ZNTDBStorableLink>;

} // namespace ZNTDatabaseLib
