#pragma once
// ZNTDBRow: one row of a SELECT as plain values by column index, for callers
// that read many rows and want no dictionary and no entity per row (book
// lists). Every row of one statement shares one ZNTDBRowShape: the column
// names, and a dictionary of those keys without values that toDictionary()
// copies, so a row made into a dictionary later equals the one the entity
// path (ZNTDB::p_fetchEntity) makes for the same row, value for value.
//
// Values are those of the entity path: integers 64-bit, reals, texts, bytes
// for binary and long-binary columns (none when empty), decoded pictures for
// picture columns, none for NULL. A row is a value: copies share their
// values. Any thread that holds it; nothing here sets a status.

#include "core/Dictionary.h"

#include <QStringList>
#include <QVariantList>
#include <memory>

namespace ZNTDatabaseLib {

class ZNTDBRowShape {
public:
    explicit ZNTDBRowShape(const QStringList& names);

    const QStringList& names() const { return mNames; }
    int count() const { return int(mNames.size()); }
    int indexOf(const QString& name) const;          // letter case ignored; -1 when absent
    // A new dictionary with every column's key and no values (keys of
    // columns listed twice come once).
    Dictionary emptyDictionary() const { return mShape.clone(); }
    bool byPosition() const { return mByPosition; }  // every column has its own key
    const QVariant& key(int column) const { return mKeys.at(column); }

private:
    QStringList mNames;
    QVariantList mKeys;
    Dictionary mShape;
    bool mByPosition = true;
};

using ZNTDBRowShapeRef = std::shared_ptr<const ZNTDBRowShape>;

class ZNTDBRow {
public:
    ZNTDBRow() = default;                            // no row
    ZNTDBRow(ZNTDBRowShapeRef shape, QVariantList values)
        : mShape(std::move(shape)), mValues(std::move(values)) {}

    bool isNull() const { return !mShape; }
    const ZNTDBRowShapeRef& shape() const { return mShape; }
    const QVariantList& values() const { return mValues; }
    // The value of a column; none for a column the row does not have.
    const QVariant& value(int column) const;
    // Typed reads, converted as the library records convert them: the
    // empty text, 0 or 0.0 for none.
    QString text(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // The row as the entity path's dictionary: a new one on every call.
    Dictionary toDictionary() const;

private:
    ZNTDBRowShapeRef mShape;
    QVariantList mValues;
};

using ZNTDBRowList = QList<ZNTDBRow>;

} // namespace ZNTDatabaseLib
