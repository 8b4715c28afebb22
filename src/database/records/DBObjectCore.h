#pragma once
// DBObjectCore: the base of every record of the library tables. A record is
// a generic entity whose whole state is one dictionary of column values,
// keyed by the column names exactly as the tables spell them. Each record
// class fixes its table name (nameOfAssociatedDBTable), gives typed
// accessors named after its columns, says when it may be written
// (isStorable) and declares the columns that hold ids of rows of other
// tables (links: type 1, to column "id" of the target table; removing the
// record removes those rows too).
//
// Reading a column never fails: an absent value reads as the empty text, 0
// or 0.0 (RecordValues.h converts what a row or a hand-built dictionary
// holds). Writing stores the value and replaces the earlier one; the empty
// text and 0 are stored, not removed, unless a setter says otherwise.
//
// Records are made with std::make_shared: empty, or over a fetched row's
// dictionary (shared, not copied). Copying a record object is not allowed
// (the copy would share the dictionary); clone() makes a record of its own
// where a class supports it. One thread at a time; nothing here sets a
// status or throws.

#include "database/generic/ZNTDBEntity.h"
#include "database/generic/ZNTDBEntityLink.h"

#include <QDate>
#include <QDateTime>
#include <QLatin1String>

class DBObjectCore : public ZNTDatabaseLib::ZNTDBEntity {
public:
    static constexpr QLatin1String kColumnId{"id"};

    DBObjectCore() = default;                        // an empty dictionary
    explicit DBObjectCore(const Dictionary& data);   // the row's dictionary, shared
    DBObjectCore(const DBObjectCore&) = delete;
    DBObjectCore& operator=(const DBObjectCore&) = delete;

    qint64 id() const;                               // column "id"; 0 when absent
    void setId(qint64 id);
    bool exists() const override;                    // id != 0 (a negative id counts as stored)

    // Copies of the records of a list, in order (clone()); a record that
    // gives no copy is left out.
    template <class T>
    static QList<std::shared_ptr<T>> clonedRecords(const QList<std::shared_ptr<T>>& records)
    {
        QList<std::shared_ptr<T>> copies;
        copies.reserve(records.size());
        for (const std::shared_ptr<T>& record : records) {
            if (auto copy = record ? std::dynamic_pointer_cast<T>(record->clone()) : nullptr)
                copies.append(std::move(copy));
        }
        return copies;
    }

protected:
    // Typed reads and writes of one column.
    QString p_text(QLatin1String column) const;
    qint64 p_integer(QLatin1String column) const;
    double p_real(QLatin1String column) const;
    void p_set(QLatin1String column, const QVariant& value);
    // The moment a date column names, or the current local date and time
    // when it is empty, absent or unreadable.
    QDateTime p_dateTimeOrNow(QLatin1String column) const;
    // A link of type 1 from fromField of this record's table to column "id"
    // of toTable.
    ZNTDatabaseLib::ZNTDBStorableLinkRef p_linkTo(const QString& fromField, const QString& toTable) const;
    // A new record of class T holding this one's columns (values shared, id
    // included) and the same owner: what the records' clones share.
    template <class T>
    std::shared_ptr<T> p_copyWithOwner() const
    {
        auto copy = std::make_shared<T>();
        for (const auto& [key, value] : data())
            copy->setValueForKey(key, value);
        copy->setOwner(owner());
        return copy;
    }
};

using DBObjectCoreRef = std::shared_ptr<DBObjectCore>;
