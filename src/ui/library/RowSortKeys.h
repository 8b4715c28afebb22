#pragma once
// RowSortKeys: the sort keys of every row in one compact table. A row sorts
// by a sequence of texts (its authors in their order, or its one value;
// none when empty) and then by a number. Texts are compared as every list
// compares them (TextCollation): each distinct text is ranked once, and rows
// then compare as integers. Equal keys keep the rows' order in either
// direction.
//
// A value of the thread that sorts (the book list's sort worker); the texts
// it is given by view must stay in place until the rows are sorted.

#include "core/LargeArrayAllocator.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <deque>
#include <span>

class RowSortKeys {
public:
    static constexpr qsizetype kRowsPerSortPart = 65536; // fewer are sorted on the worker alone

    explicit RowSortKeys(qint64 rows) { mRows.reserve(size_t(rows)); }

    // A text a row may use (by its slot); one slot serves many rows. The
    // text is not copied: it stays in place until the rows are sorted.
    quint32 addText(QStringView text);
    // The same for a text made only for this: kept here.
    quint32 addOwnText(QString text);
    // The next row's key: the slots of its texts in order, then a number.
    void appendRow(std::span<const quint32> texts, qint64 number);
    void appendRow(QStringView text, qint64 number = 0);

    // The old row of each new row.
    QList<qint64> sorted(Qt::SortOrder order);

private:
    struct Row {
        quint32 first;                               // its texts: mSlots[first .. first + count)
        quint32 count;
        qint64 number;
    };
    LargeArray<QStringView> mTexts;                  // by slot
    std::deque<QString> mOwnTexts;                   // texts made for a row: never moved
    LargeArray<quint32> mSlots;
    LargeArray<Row> mRows;
};
