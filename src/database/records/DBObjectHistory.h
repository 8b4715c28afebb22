#pragma once
// DBObjectHistory: a row of table "dbobject_history", the creation and
// modification dates of a record of another table. The row names that record
// in "objID" as its table name, "|" and its id in decimal ("resource|12").
// See DBObjectCore for the rules every record keeps.
//
// Columns (frozen): "id" integer, "objID" text, "creationDate" and
// "modificationDate" date-time texts ("YYYY-MM-DD hh:mm:ss", local time).
// A date column that is empty, absent or unreadable reads as the current
// date and time.

#include "database/records/DBObjectCore.h"

class DBObjectHistory : public DBObjectCore {
public:
    static constexpr QLatin1String kTable{"dbobject_history"};
    static constexpr QLatin1String kColumnObjectID{"objID"};
    static constexpr QLatin1String kColumnCreationDate{"creationDate"};
    static constexpr QLatin1String kColumnModificationDate{"modificationDate"};

    DBObjectHistory() = default;
    explicit DBObjectHistory(const Dictionary& data) : DBObjectCore(data) {}
    // The history of record: its "objID"; both dates set to now only when the
    // record is not stored yet. No record: an empty, unstorable history.
    explicit DBObjectHistory(const std::shared_ptr<const DBObjectCore>& record);

    QString nameOfAssociatedDBTable() const override; // "dbobject_history"
    bool isStorable() const override;                // objectID is not empty

    QString objectID() const;
    QString referencedTable() const;                 // before the first "|"; the whole text without one
    qint64 referencedID() const;                     // the number the second part begins with; 0 otherwise
    QDateTime creationDate() const;
    void setCreationDate(const QDateTime& date);     // an invalid date changes nothing
    QDateTime modificationDate() const;
    void setModificationDate(const QDateTime& date); // an invalid date changes nothing
};

using DBObjectHistoryRef = std::shared_ptr<DBObjectHistory>;
