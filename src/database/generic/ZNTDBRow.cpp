/*
 * Packs the values of rows into blocks of cells, reads them back by type, and makes a dictionary
 * of a row when asked. Cells lie row after row, so a row is a shape, a shared block and the index
 * of its first cell, and column c is found c cells further on. The appends must therefore come in
 * column order with one for every column, NULLs included, or all later values shift. Row reads
 * check the column first; the block's own reads do not check the index.
 */
#include "database/generic/ZNTDBRow.h"

#include "core/VariantConversions.h"

#include <cstring>
#include <limits>

namespace ZNTDatabaseLib {

ZNTDBRowShape::ZNTDBRowShape(const QStringList& names)
    : mNames(names), mShape(Dictionary::create())
{
    mKeys.reserve(names.size());
    for (const QString& name : names) {
        const QVariant key(name);
        mKeys.append(key);
        mShape.setValue(key, QVariant());
    }
    // Names id, title, id leave two keys for three columns, so a column's number no longer equals
    // its key's position.
    mByPosition = mShape.count() == names.size();
}

namespace {

// The exact pass covers all names before letter case is ignored: with columns ID and id, asking
// for id gives 1, not 0.
template <typename Name>
int indexOfName(const QStringList& names, Name name)
{
    // Callers mostly spell the name as the table does: an exact match is a
    // length check and a compare of a few bytes.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == name)
            return int(i);
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace

int ZNTDBRowShape::indexOf(const QString& name) const
{
    return indexOfName(mNames, name);
}

int ZNTDBRowShape::indexOf(QLatin1StringView name) const
{
    return indexOfName(mNames, name);
}

// ---- ZNTDBRowBlock

ZNTDBRowBlock::ZNTDBRowBlock(int columns, qsizetype textBytes)
    : mColumns(columns)
{
    mCells.reserve(size_t(columns) * kRows);
    mKinds.reserve(size_t(columns) * kRows);
    if (textBytes > 0)
        mTexts.reserve(textBytes);
}

// Kind and cell are added together so that one index serves both vectors. The reference holds only
// until the next append, so callers fill it at once.
ZNTDBRowBlock::Cell& ZNTDBRowBlock::pp_append(Kind kind)
{
    mKinds.push_back(kind);
    return mCells.emplace_back(Cell{0});
}

void ZNTDBRowBlock::appendNone()
{
    pp_append(Kind::None);
}

void ZNTDBRowBlock::appendInteger(qint64 value)
{
    pp_append(Kind::Integer).integer = value;
}

void ZNTDBRowBlock::appendReal(double value)
{
    pp_append(Kind::Real).real = value;
}

void ZNTDBRowBlock::appendText(QByteArrayView utf8)
{
    const qsizetype offset = mTexts.size();
    // Tested before a cell is added, so the value takes exactly one cell either way. It also keeps
    // both casts to quint32 below from cutting anything off.
    if (offset + utf8.size() > qsizetype(std::numeric_limits<quint32>::max())) {
        // Beyond what a cell's offset reaches: kept as a string of its own.
        appendVariant(QVariant(QString::fromUtf8(utf8)));
        return;
    }
    Cell& cell = pp_append(Kind::Text);
    cell.text.offset = quint32(offset);
    cell.text.size = quint32(utf8.size());
    // Grown and copied into directly: append() takes the general path of
    // insert() for each of the many short texts.
    if (!utf8.isEmpty()) {
        // An empty view may carry a null pointer, which memcpy must not get; a cell of size 0 is
        // enough for the empty text.
        mTexts.resize(offset + utf8.size());
        std::memcpy(mTexts.data() + offset, utf8.data(), size_t(utf8.size()));
    }
}

void ZNTDBRowBlock::appendVariant(QVariant value)
{
    // The size before the append is the index the value is about to get.
    pp_append(Kind::Variant).variant = mVariants.size();
    mVariants.append(std::move(value));
}

QVariant ZNTDBRowBlock::value(qsizetype index) const
{
    const Cell& cell = mCells[size_t(index)];
    switch (mKinds[size_t(index)]) {
    case Kind::None: return QVariant();
    case Kind::Integer: return QVariant(cell.integer);
    case Kind::Real: return QVariant(cell.real);
    case Kind::Text: return QVariant(QString::fromUtf8(mTexts.constData() + cell.text.offset, cell.text.size));
    case Kind::Variant: break;
    }
    return mVariants.at(cell.variant);
}

QString ZNTDBRowBlock::text(qsizetype index) const
{
    const Cell& cell = mCells[size_t(index)];
    if (mKinds[size_t(index)] == Kind::Text)
        return QString::fromUtf8(mTexts.constData() + cell.text.offset, cell.text.size);
    return variantText(value(index));
}

// The view points into mTexts, so a later append may invalidate it, and it must not outlive the
// block.
std::optional<QByteArrayView> ZNTDBRowBlock::utf8(qsizetype index) const
{
    if (mKinds[size_t(index)] != Kind::Text)
        return std::nullopt;
    const Cell& cell = mCells[size_t(index)];
    return QByteArrayView(mTexts.constData() + cell.text.offset, cell.text.size);
}

qint64 ZNTDBRowBlock::integer(qsizetype index) const
{
    if (mKinds[size_t(index)] == Kind::Integer)
        return mCells[size_t(index)].integer;
    return variantInteger(value(index)).value_or(0);
}

double ZNTDBRowBlock::real(qsizetype index) const
{
    if (mKinds[size_t(index)] == Kind::Real)
        return mCells[size_t(index)].real;
    return variantReal(value(index)).value_or(0.0);
}

// ---- ZNTDBRow

ZNTDBRow::ZNTDBRow(ZNTDBRowShapeRef shape, const QVariantList& values)
    : mShape(std::move(shape))
{
    // A block of a single row with every value kept as a variant, so utf8() gives none here even
    // for texts.
    auto block = std::make_shared<ZNTDBRowBlock>(int(values.size()));
    for (const QVariant& value : values)
        block->appendVariant(value);
    mBlock = std::move(block);
}

QVariantList ZNTDBRow::values() const
{
    QVariantList values;
    values.reserve(count());
    for (int i = 0; i < count(); ++i)
        values.append(mBlock->value(mFirst + i));
    return values;
}

QVariant ZNTDBRow::value(int column) const
{
    // Without the check, column 3 of a row of three columns would read the next row's first cell.
    return pp_has(column) ? mBlock->value(mFirst + column) : QVariant();
}

QString ZNTDBRow::text(int column) const
{
    return pp_has(column) ? mBlock->text(mFirst + column) : QString();
}

std::optional<QByteArrayView> ZNTDBRow::utf8(int column) const
{
    return pp_has(column) ? mBlock->utf8(mFirst + column) : std::nullopt;
}

qint64 ZNTDBRow::integer(int column) const
{
    return pp_has(column) ? mBlock->integer(mFirst + column) : 0;
}

double ZNTDBRow::real(int column) const
{
    return pp_has(column) ? mBlock->real(mFirst + column) : 0.0;
}

Dictionary ZNTDBRow::toDictionary() const
{
    if (!mShape)
        return Dictionary();
    Dictionary row = mShape->emptyDictionary();
    const int columns = std::min(count(), mShape->count());
    for (int i = 0; i < columns; ++i) {
        // Writing by position needs no key lookup, but is right only while every column has its
        // own key.
        if (mShape->byPosition())
            row.setValueAt(i, mBlock->value(mFirst + i));
        else
            row.setValue(mShape->key(i), mBlock->value(mFirst + i));
    }
    return row;
}

} // namespace ZNTDatabaseLib
