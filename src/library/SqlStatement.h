#pragma once
// SqlStatement: SQL with a "?" for each of its values, in order, as the
// searches build it before it runs on a connection. A value; any thread.

#include <QString>
#include <QVariantList>

struct SqlStatement {
    QString sql;                                     // empty: nothing to run
    QVariantList values;
};
