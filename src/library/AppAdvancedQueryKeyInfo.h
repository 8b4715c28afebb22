#pragma once
// AppAdvancedQueryKeyInfo: a key of the advanced search bound to one column
// of one table of the library ("table", "field"), with what its base keeps
// (label, data type, input mask). The window may add "role" through
// setValueForKey(): the contributor or annotation role the key is
// restricted to ("aut", "pbl", "descrpt", "note", "kwd"); role() reads it.
//
// A key is valid only with a table and a field; rows offer only valid keys.
// The table and field are checked against the library's schema when a query
// is built from them (AppDatabase::AdvancedQuery), never here.
//
// Ownership, threads and failures: those of ZNTAdvancedQueryKeyForItem.

#include "library/ZNTAdvancedQueryKeyForItem.h"

class AppAdvancedQueryKeyInfo : public ZNTAdvancedQueryKeyForItem {
public:
    // Frozen: the keys of the dictionary.
    static constexpr QLatin1String kTableKey{"table"};
    static constexpr QLatin1String kFieldKey{"field"};
    static constexpr QLatin1String kRoleKey{"role"};

    AppAdvancedQueryKeyInfo() = default;
    AppAdvancedQueryKeyInfo(const QString& table, const QString& field);
    // Data type, input mask, label, then field and table of other; its
    // "role" is not copied.
    explicit AppAdvancedQueryKeyInfo(const AppAdvancedQueryKeyInfo& other);

    bool isValid() const override;                   // table and field both non-empty
    QString label() const override;                  // the label, or the field name when it has none

    QString tableName() const;
    void setTableName(const QString& table);
    QString fieldName() const;
    void setFieldName(const QString& field);
    QString role() const;                            // "" when the key has none

protected:
    ZNTObjectRef p_clone() const override;
};

using AppAdvancedQueryKeyInfoRef = std::shared_ptr<AppAdvancedQueryKeyInfo>;
