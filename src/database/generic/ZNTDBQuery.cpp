/*
 * Collects the pieces of one SELECT in lists and joins them only when the text is asked for. A
 * criterion goes into two parallel lists, once as shown text and once as SQL with its values, and
 * p_statement() picks the list for query() or boundQuery(). A refused criterion sets a flag that
 * keeps the text empty until defaultStatus() clears it. Take boundQuery() and boundValues() from
 * the same state of the builder, since both follow the lists as they stand.
 */
#include "database/generic/ZNTDBQuery.h"

#include "database/generic/SQLiteValues.h"

#include <QLocale>
#include <cmath>

namespace ZNTDatabaseLib {

namespace {

bool containsText(const QStringList& list, const QString& text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

// A column name, optionally qualified by its table: letters, digits and the
// few characters that names use. Anything else could carry SQL.
bool isPlainName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('.') && c != QLatin1Char('$')
            && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

// The operator as written into the criterion, or empty when refused.
QString comparison(const QString& op)
{
    const QString word = op.simplified().toUpper();
    static const char* const symbols[] = {"=", "<>", "!=", "<", "<=", ">", ">="};
    for (const char* symbol : symbols) {
        if (word == QLatin1String(symbol))
            return word;
    }
    static const char* const words[] = {"LIKE", "NOT LIKE", "GLOB", "IS", "IS NOT"};
    for (const char* w : words) {
        // The blanks keep a word operator apart from its neighbours: "not  like" on title gives
        // title NOT LIKE ?, while a symbol needs none, as in id>=?.
        if (word == QLatin1String(w))
            return QLatin1Char(' ') + word + QLatin1Char(' ');
    }
    return QString();
}

QString numberText(const QVariant& value)
{
    // The shortest digits that read back as the same double, so 0.1 stays 0.1.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // An unsigned value above 9223372036854775807 does not fit toLongLong(), so it is written from
    // its unsigned form.
    if (value.metaType().id() == QMetaType::ULongLong)
        return QString::number(value.toULongLong());
    return QString::number(value.toLongLong());
}

bool readsAsNumber(const QString& text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number);
}

} // namespace

bool ZNTDBQuery::isValid() const
{
    return !mDBTables.isEmpty() && !mRefused;
}

void ZNTDBQuery::defaultStatus()
{
    mDBTables.clear();
    mDBFields.clear();
    mAndCriteria.clear();
    mOrCriteria.clear();
    mAndBound.clear();
    mOrBound.clear();
    mDBSortedFields.clear();
    mDBGroupByCriteria.clear();
    uniqueValues = false;
    mSortOrder = QStringLiteral("ASC");
    mRefused = false;
}

void ZNTDBQuery::setSortDescending(bool descending)
{
    mSortOrder = descending ? QStringLiteral("DESC") : QStringLiteral("ASC");
}

// The fragment goes into both lists unchanged and without values, so the shown and the bound
// statement have it at the same place.
void ZNTDBQuery::addCriteria(const QString& criterion, bool andList)
{
    if (criterion.isEmpty())
        return;
    (andList ? mAndCriteria : mOrCriteria).append(criterion);
    (andList ? mAndBound : mOrBound).append(Bound{criterion, QVariantList()});
}

void ZNTDBQuery::addCriteria(const QString& field, const QString& op, const QVariant& value, bool andList)
{
    const QString written = comparison(op);
    if (!isPlainName(field) || written.isEmpty() || !value.isValid()) {
        // Nothing has been appended yet, so the parallel lists still match. Later valid criteria
        // do not lift the refusal.
        mRefused = true;
        return;
    }
    // isPlainName() lets no bracket through, so the field cannot close the brackets early. The
    // field first name with = and O'Brien becomes [first name]='O''Brien' to show and [first
    // name]=? to run.
    const QString name = field.contains(QLatin1Char(' ')) ? QLatin1Char('[') + field + QLatin1Char(']') : field;
    (andList ? mAndCriteria : mOrCriteria).append(name + written + formatQueryValue(value));
    (andList ? mAndBound : mOrBound).append(Bound{name + written + QLatin1Char('?'), QVariantList{value}});
}

const QStringList& ZNTDBQuery::listOfCriteria(bool andList) const
{
    return andList ? mAndCriteria : mOrCriteria;
}

void ZNTDBQuery::addTable(const QString& name)
{
    if (name.isEmpty())
        return;
    const QString stored = name.contains(QLatin1Char(' ')) ? QLatin1Char('[') + name + QLatin1Char(']') : name;
    // The bracketed form is what gets compared, so "My Books" and then "my books" leave the single
    // entry [My Books].
    if (!containsText(mDBTables, stored))
        mDBTables.append(stored);
}

void ZNTDBQuery::addField(const QString& name, bool sort)
{
    // A field already selected returns here whatever sort says; addFieldForSortOnly() puts it in
    // the sort list.
    if (name.isEmpty() || containsText(mDBFields, name))
        return;
    mDBFields.append(name);
    if (sort)
        mDBSortedFields.append(name);
}

void ZNTDBQuery::addGroupCriteria(const QString& term)
{
    if (!term.isEmpty() && !containsText(mDBGroupByCriteria, term))
        mDBGroupByCriteria.append(term);
}

void ZNTDBQuery::addFieldForSortOnly(const QString& name)
{
    if (!name.isEmpty() && !containsText(mDBSortedFields, name))
        mDBSortedFields.append(name);
}

QString ZNTDBQuery::query() const
{
    return p_statement(false);
}

QString ZNTDBQuery::boundQuery() const
{
    return p_statement(true);
}

QVariantList ZNTDBQuery::boundValues() const
{
    QVariantList values;
    if (!isValid())
        return values;
    // The values must follow the order of the question marks, and p_statement() writes the
    // and-list first. With a=1 in the and-list and b=2, c=3 in the or-list, the text is a=? and
    // (b=? or c=?) and the values are 1, 2, 3.
    for (const Bound& b : mAndBound)
        values += b.values;
    for (const Bound& b : mOrBound)
        values += b.values;
    return values;
}

QString ZNTDBQuery::p_statement(bool bound) const
{
    if (!isValid())
        return QString();
    const auto criteria = [bound](const QStringList& texts, const QList<Bound>& bounds) {
        if (!bound)
            return texts;
        QStringList sql;
        for (const Bound& b : bounds)
            sql.append(b.sql);
        return sql;
    };
    QString text = QStringLiteral("SELECT ");
    if (uniqueValues)
        text += QLatin1String(" DISTINCT ");
    text += mDBFields.isEmpty() ? QStringLiteral("*") : mDBFields.join(QLatin1Char(','));
    text += QLatin1String(" from ") + mDBTables.join(QLatin1Char(','));
    const QStringList andList = criteria(mAndCriteria, mAndBound);
    const QStringList orList = criteria(mOrCriteria, mOrBound);
    if (!andList.isEmpty() || !orList.isEmpty()) {
        text += QLatin1String(" WHERE ");
        if (!andList.isEmpty())
            text += andList.join(QLatin1String(" and "));
        if (!orList.isEmpty()) {
            if (!andList.isEmpty())
                text += QLatin1String(" and ");
            // SQL binds "and" tighter than "or"; without the parentheses the and-list would
            // restrict just the first alternative.
            text += QLatin1Char('(') + orList.join(QLatin1String(" or ")) + QLatin1Char(')');
        }
    }
    if (!mDBGroupByCriteria.isEmpty())
        text += QLatin1String(" GROUP BY ") + mDBGroupByCriteria.join(QLatin1Char(','));
    if (!mDBSortedFields.isEmpty())
        text += QLatin1String(" ORDER BY ") + mDBSortedFields.join(QLatin1Char(',')) + QLatin1Char(' ') + mSortOrder;
    return text;
}

QString ZNTDBQuery::formatQueryValue(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    if (variantIsNumber(value))
        return numberText(value);
    const QString text = variantIsDateValue(value) ? sqlDateTimeText(value) : value.toString();
    // The text "007" is shown as 007 without quotes, though boundValues() still holds it as text.
    if (readsAsNumber(text))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace ZNTDatabaseLib
