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
//
// Storage: the rows of one read are kept together in blocks
// (ZNTDBRowBlock) of compact cells, numbers in place and texts as their
// UTF-8 bytes in one buffer per block; a text becomes a QString only when it
// is read. A list of 100,000 rows so takes a few hundred allocations instead
// of several per row. A row keeps its whole block alive (at most
// ZNTDBRowBlock::kRows rows).

#include "core/Dictionary.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

namespace ZNTDatabaseLib {

class ZNTDBRowShape {
public:
    explicit ZNTDBRowShape(const QStringList& names);

    const QStringList& names() const { return mNames; }
    int count() const { return int(mNames.size()); }
    int indexOf(const QString& name) const;          // letter case ignored; -1 when absent
    int indexOf(QLatin1StringView name) const;       // the same, making no text (asked once per row)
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

// The values of up to kRows rows of columns columns, filled row by row by
// the reader (append*), then only read. Not for use outside rows.
class ZNTDBRowBlock {
public:
    static constexpr int kRows = 256;

    // textBytes: room made at once for the texts (the size of a block read
    // before, so that a block of like rows grows its buffer no more).
    explicit ZNTDBRowBlock(int columns, qsizetype textBytes = 0);

    int columns() const { return mColumns; }
    int rows() const { return mColumns > 0 ? int(mCells.size() / size_t(mColumns)) : 0; }
    bool isFull() const { return rows() >= kRows; }
    qsizetype textBytes() const { return mTexts.size(); }

    void appendNone();
    void appendInteger(qint64 value);
    void appendReal(double value);
    void appendText(QByteArrayView utf8);            // an empty view is the empty text
    void appendVariant(QVariant value);              // anything else, as the entity path gives it

    QVariant value(qsizetype cell) const;
    QString text(qsizetype cell) const;              // see ZNTDBRow::text
    std::optional<QByteArrayView> utf8(qsizetype cell) const; // see ZNTDBRow::utf8
    qint64 integer(qsizetype cell) const;
    double real(qsizetype cell) const;

private:
    enum class Kind : quint8 { None, Integer, Real, Text, Variant };
    // A cell's value in eight bytes, its kind beside it in mKinds: nine
    // bytes a cell, where a tagged value would take sixteen.
    union Cell {
        qint64 integer;
        double real;
        struct {
            quint32 offset;                          // of the bytes in mTexts
            quint32 size;
        } text;
        qint64 variant;                              // index in mVariants
    };
    Cell& pp_append(Kind kind);

    const int mColumns;
    std::vector<Cell> mCells;
    std::vector<Kind> mKinds;
    QByteArray mTexts;
    QVariantList mVariants;
};

class ZNTDBRow {
public:
    ZNTDBRow() = default;                            // no row
    ZNTDBRow(ZNTDBRowShapeRef shape, const QVariantList& values);
    // Row row of block (the reader's constructor).
    ZNTDBRow(ZNTDBRowShapeRef shape, std::shared_ptr<const ZNTDBRowBlock> block, int row)
        : mShape(std::move(shape)), mBlock(std::move(block)), mFirst(qsizetype(row) * mBlock->columns()) {}

    bool isNull() const { return !mShape; }
    const ZNTDBRowShapeRef& shape() const { return mShape; }
    int count() const { return mBlock ? mBlock->columns() : 0; }
    QVariantList values() const;                     // every column's value, made on each call
    // The value of a column, made on each call; none for a column the row
    // does not have.
    QVariant value(int column) const;
    // Typed reads, converted as the library records convert them: the
    // empty text, 0 or 0.0 for none.
    QString text(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // A text column's UTF-8 bytes as read, held by the row's block (for
    // reading many texts without a string each); none when the column holds
    // no text as read (then text() converts what it holds).
    std::optional<QByteArrayView> utf8(int column) const;
    // The row as the entity path's dictionary: a new one on every call.
    Dictionary toDictionary() const;

private:
    bool pp_has(int column) const { return mBlock && column >= 0 && column < mBlock->columns(); }

    ZNTDBRowShapeRef mShape;
    std::shared_ptr<const ZNTDBRowBlock> mBlock;
    qsizetype mFirst = 0;                            // the block's cell of column 0
};

using ZNTDBRowList = QList<ZNTDBRow>;

} // namespace ZNTDatabaseLib

// Moved by memcpy when a list of rows grows: no reference counts touched.
Q_DECLARE_TYPEINFO(ZNTDatabaseLib::ZNTDBRow, Q_RELOCATABLE_TYPE);
