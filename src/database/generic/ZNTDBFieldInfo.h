#pragma once
// ZNTDBFieldInfo: the description of one column of one table (name, type
// code, primary-key flag, required flag, declared length), held in its
// property dictionary under the keys of the schema's field listing. The
// controller's schema holds one per column; the writers read them to decide
// how a value is stored.
//
// Valid when it has a dictionary and a non-empty name. Used by one thread at
// a time. No operation sets a status: a refused description is simply
// invalid, a refused type code leaves the old one.

#include "core/ZNTObjectWithProperties.h"

#include <QList>
#include <memory>

namespace ZNTDatabaseLib {

class ZNTDBFieldInfo : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    // Column type codes, shared by the schema and by query results. Stored
    // in schema dumps: frozen.
    enum TypeCode : qint64 {
        kNull = 0, kByte = 1, kSmallInteger = 2, kInteger = 3, kCharacter = 4, kText = 5,
        kFloat = 6, kDouble = 7, kDate = 8, kTime = 9, kTimeStamp = 10, kCurrency = 11,
        kBoolean = 12, kDecimal = 13, kBinary = 14, kLongText = 15, kLongBinary = 16,
        kPicture = 17, kString = 18, kInteger64 = 19,
    };

    ZNTDBFieldInfo() = default;                     // empty: invalid until named
    // Copies every entry of description when it names the column and gives a
    // type code of 0 or more; otherwise the field info stays empty (invalid).
    // The dictionary itself is not kept.
    explicit ZNTDBFieldInfo(const Dictionary& description);

    bool isValid() const override;
    virtual bool isBinaryField() const;             // type 14, 15, 16 or 17

    QString fieldName() const;                      // "ColumnName"
    void setFieldName(const QString& name);
    bool primaryKey() const;                        // "IsPrimary"
    void setPrimaryKey(bool primary);
    qint64 type() const;                            // "FieldType"
    void setType(qint64 code);                      // ignored outside 0..19
    bool valueRequired() const;                     // "NotNull"
    void setValueRequired(bool required);
    qint64 length() const;                          // "Length"
    void setLength(qint64 length);

    // The code for a column of an SQLite table, from its declared type and
    // name: integer kinds 1, 2, 3 or 19; Boolean 12; dates 8, 9, 10; reals 6,
    // 7, 13; currency 11; a blob named "picture" (or declared as a picture or
    // image) 17, other blobs 16, binary 14; every other declaration a text
    // code (5, 4, 18, or 0 when nothing is declared).
    static qint64 typeCodeForDeclaredType(const QString& declaredType, const QString& columnName);
    // The declared length in "VARCHAR(80)" or "DECIMAL(10,2)"; 0 when none.
    static qint64 lengthOfDeclaredType(const QString& declaredType);
};

using ZNTDBFieldInfoRef = std::shared_ptr<ZNTDBFieldInfo>;
using ZNTDBFieldInfoList = QList<ZNTDBFieldInfoRef>;
// The schema holds each table's list through this handle, so that the list
// handed out by listOfFieldsInfo() is the one later look-ups see.
using ZNTDBFieldInfoListRef = std::shared_ptr<ZNTDBFieldInfoList>;

} // namespace ZNTDatabaseLib

Q_DECLARE_METATYPE(ZNTDatabaseLib::ZNTDBFieldInfoListRef)
