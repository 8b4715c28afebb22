#pragma once
// StringsTable: reads a ".strings" localisation table.
//
//   /* comment */  // comment to the end of the line
//   "key" = "value";
//
// Keys and values are quoted texts (or bare words of letters, digits and
// "_.-"), with the escapes \" \\ \n \t \r and \Uxxxx / \uxxxx. Blanks and
// line ends around "=" and ";" do not matter. An entry that cannot be read is
// skipped up to its ";" and noted in problems() with its line; the rest of
// the table still counts. A later entry with the same key replaces the
// earlier one. Keys are matched exactly (the table's own spelling).
// The text is decoded where it enters: a byte-order mark decides (UTF-16 or
// UTF-8), UTF-8 otherwise.
// A value type without shared state: any thread.

#include "core/FolderItem.h"

#include <QHash>
#include <QString>
#include <QStringList>

class StringsTable {
public:
    static StringsTable fromText(const QString& text);
    static StringsTable fromFile(const FolderItem& file); // empty for a missing file

    bool contains(const QString& key) const { return mEntries.contains(key); }
    QString value(const QString& key) const { return mEntries.value(key); }
    const QHash<QString, QString>& entries() const { return mEntries; }
    QStringList problems() const { return mProblems; }   // "line 12: ..." for each skipped entry

private:
    QHash<QString, QString> mEntries;
    QStringList mProblems;
};
