#pragma once
// ZNTDBQuery: builds the text of one SQL SELECT from lists of tables,
// fields, criteria, grouping terms and sort fields.
//
//   SELECT [ DISTINCT ]<fields or *> from <tables>
//     [ WHERE <and-list joined by " and ">[ and ](<or-list joined by " or ">)]
//     [ GROUP BY <terms>][ ORDER BY <sort fields> ASC|DESC]
//
// Criteria come in two forms. addCriteria(text, ...) takes an SQL fragment
// that the caller wrote (never one with a value pasted in from outside).
// addCriteria(field, op, value, ...) takes a value: query() shows it written
// as formatQueryValue() writes it, while boundQuery() holds "?" in its place
// and boundValues() the value itself, as it is (the text "007" stays the
// text "007"). The controller runs the bound form.
//
// The builder checks no names against a schema; a value criterion whose field
// is not a plain column name, whose operator is not a comparison, or whose
// value is none is refused, and a refused builder is invalid and gives the
// empty text (so a caller's mistake selects nothing, rather than everything).
//
// Lists are compared without regard to letter case for duplicates; they are
// handed out as they are, read-only. Used by one thread at a time; nothing
// sets a status.

#include "core/ZNTObject.h"
#include "database/generic/ZNTDBFinder.h"

namespace ZNTDatabaseLib {

class ZNTDBQuery : public ZNTCoreLib::ZNTObject, public ZNTDBFinder {
public:
    ZNTDBQuery() = default;

    bool uniqueValues = false;                       // adds DISTINCT

    bool isValid() const override;                   // a table added and nothing refused
    void defaultStatus() override;                   // empties every list; the status stays

    QString query() const override;                  // empty when invalid
    QString boundQuery() const override;
    QVariantList boundValues() const override;
    const QStringList& listOfTablesQueried() const override { return mDBTables; }
    const QStringList& listOFieldsQueried() const override { return mDBFields; }

    // Appends an SQL fragment to the and-list (andList) or the or-list;
    // empty fragments are ignored, duplicates are not.
    virtual void addCriteria(const QString& criterion, bool andList);
    // Appends "field op value" with the value bound. op is one of = <> != <
    // <= > >= LIKE, NOT LIKE, GLOB, IS, IS NOT (letter case ignored).
    virtual void addCriteria(const QString& field, const QString& op, const QVariant& value, bool andList);
    virtual const QStringList& listOfCriteria(bool andList) const;
    // A name with a blank is stored as "[name]"; a name already there is not added again.
    virtual void addTable(const QString& name);
    // Selects a field once; with sort, it is also appended to the ORDER BY list.
    virtual void addField(const QString& name, bool sort);
    virtual void addGroupCriteria(const QString& term);
    virtual void addFieldForSortOnly(const QString& name);

    bool sortDescending() const { return mSortOrder == QLatin1String("DESC"); }
    void setSortDescending(bool descending);

    // A value as an SQL literal: none -> empty text; a number, or a text
    // that reads as one, -> its text unquoted; anything else -> its text in
    // single quotes with each quote doubled (O'Brien -> 'O''Brien'). Dates
    // are written as SQL date-time text. For showing and logging: statements
    // that run bind their values instead.
    static QString formatQueryValue(const QVariant& value);

private:
    struct Bound {
        QString sql;                                 // the criterion with "?" for its value
        QVariantList values;
    };
    QString p_statement(bool bound) const;

    QStringList mDBTables;
    QStringList mDBFields;
    QStringList mAndCriteria;
    QStringList mOrCriteria;
    QList<Bound> mAndBound;                          // parallel to mAndCriteria
    QList<Bound> mOrBound;                           // parallel to mOrCriteria
    QStringList mDBSortedFields;
    QString mSortOrder = QStringLiteral("ASC");
    QStringList mDBGroupByCriteria;
    bool mRefused = false;
};

} // namespace ZNTDatabaseLib
