#pragma once
// Fixture of the collection, contributor and removal tests: a library folder
// with the picture codec installed, every row of the file as text (to see
// that a call added, changed or deleted nothing), pictures to store, and
// failing statements injected with triggers.

#include "LibraryTestSupport.h"

#include <QImage>
#include <QStringList>

// Readable failures for lists of values.
inline void PrintTo(const QVariantList& values, std::ostream* out)
{
    QStringList texts;
    for (const QVariant& value : values)
        texts.append(value.toString());
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

class RecordsTest : public LibraryFolderTest {
protected:
    // Every row of every table, "table: column=value ..." in id order; blobs
    // as their length and a hash of their bytes.
    QStringList everyRow() const;
    // The rows of the tables other than those named.
    QStringList rowsOutside(const QStringList& tables) const;
    // Rows that nothing refers to any more, or that refer to a row that is
    // gone: "what: id" for each. Empty when the file holds no orphan.
    QStringList orphans() const;
    // A picture of that size, filled with colour.
    static QImage picture(int width, int height, Qt::GlobalColor colour = Qt::darkCyan);
    // The stored picture of row id, decoded; none when there is no such row.
    QImage storedPicture(qint64 id) const;
    // A trigger that makes every statement of that kind ("INSERT", "UPDATE",
    // "DELETE") on table fail.
    void failOn(const QString& kind, const QString& table) const;
    void stopFailing() const;
};
