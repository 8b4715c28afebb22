#pragma once
// ZNTDBFinder: something that names the rows to read or delete with the text
// of one SQL SELECT. query() is the readable text; boundQuery() and
// boundValues() are what the controller runs: the same statement with each
// value the finder carries written as "?" and bound in order, so that no
// value is ever pasted into SQL. A finder that carries no values answers
// query() and no values.
// Used by one thread at a time; the lists are the finder's own.

#include <QString>
#include <QStringList>
#include <QVariant>

namespace ZNTDatabaseLib {

class ZNTDBFinder {
public:
    virtual ~ZNTDBFinder() = default;

    virtual QString query() const = 0;
    virtual bool isValid() const = 0;
    virtual const QStringList& listOfTablesQueried() const = 0;
    virtual const QStringList& listOFieldsQueried() const = 0;

    virtual QString boundQuery() const { return query(); }
    virtual QVariantList boundValues() const { return QVariantList(); }
};

} // namespace ZNTDatabaseLib
