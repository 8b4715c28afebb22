#include "database/generic/ZNTDBRow.h"

#include "core/VariantConversions.h"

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
    mByPosition = mShape.count() == names.size();
}

int ZNTDBRowShape::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < mNames.size(); ++i) {
        if (mNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

const QVariant& ZNTDBRow::value(int column) const
{
    static const QVariant none;
    return column >= 0 && column < mValues.size() ? mValues.at(column) : none;
}

QString ZNTDBRow::text(int column) const
{
    return variantText(value(column));
}

qint64 ZNTDBRow::integer(int column) const
{
    return variantInteger(value(column)).value_or(0);
}

double ZNTDBRow::real(int column) const
{
    return variantReal(value(column)).value_or(0.0);
}

Dictionary ZNTDBRow::toDictionary() const
{
    if (!mShape)
        return Dictionary();
    Dictionary row = mShape->emptyDictionary();
    const int count = int(std::min<qsizetype>(mValues.size(), mShape->count()));
    for (int i = 0; i < count; ++i) {
        if (mShape->byPosition())
            row.setValueAt(i, mValues.at(i));
        else
            row.setValue(mShape->key(i), mValues.at(i));
    }
    return row;
}

} // namespace ZNTDatabaseLib
