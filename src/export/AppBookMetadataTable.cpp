/*
 * Turns a book into eleven text fields and the fields into lines, leaving the form of a line to
 * the virtual p_headerLine and p_appendRow. Books arrive by two routes: one at a time, as objects
 * read by row(), or many at once as TableRows, whose packed UTF-8 text is cut back into fields
 * here. Both end in p_appendRow unless a subclass overrides p_appendRows. The line buffer and the
 * rating cache are members without a lock, so one table serves one thread at a time.
 */
#include "export/AppBookMetadataTable.h"

#include "core/TextUtilities.h"
#include "library/AppDatabase.h"
#include "model/book/AppBookCollection.h"
#include "model/book/AppModelEnvironment.h"
#include "database/records/DBCollection.h"

#include <QLocale>
#include <cmath>

namespace MetadataExporterLib {

namespace {

// The order here is the column order: row() fills its fields by these positions, and "Collection"
// has to stay at kCollectionColumn (7). The texts are also the localization keys.
constexpr const char* kHeaderKeys[AppBookMetadataTable::kColumns] = {
    "Title", "uid", "Author(s)", "Publisher", "Published", "Language",
    "Genre", "Collection", "Rating", "Identifiers", "Format"};

} // namespace

AppBookMetadataTable::AppBookMetadataTable() = default;

AppBookMetadataTable::AppBookMetadataTable(qint64 type)
    : AppBookMetadataExporter(type)
{
}

void AppBookMetadataTable::p_writeOpening(Sink& out, const AppBookRef&)
{
    out.append(p_headerLine(headerNames()));
}

bool AppBookMetadataTable::p_writeBook(Sink& out, const AppBookRef& book)
{
    if (!p_readable(book))
        return false;
    const Row fields = row(book);
    mLine.resize(0);                                 // keeps its room
    p_appendRow(mLine, fields);
    out.append(mLine);
    return true;
}

void AppBookMetadataTable::TableRows::clear()
{
    mText.resize(0);
    mEnds.clear();
}

void AppBookMetadataTable::TableRows::append(const Row& fields)
{
    for (const QString& field : fields) {
        mText += field.toUtf8();
        // Only the end of a field is kept, counted in bytes over the whole text: "Dune" and "u1"
        // give 4 and 6, and an empty field repeats the end before it.
        mEnds.push_back(mText.size());
    }
}

QString AppBookMetadataTable::TableRows::field(qsizetype book, int column) const
{
    const qsizetype index = book * kColumns + column;
    // A field starts where the one before it ends, across books too: book 1, column 0 is index 11
    // and starts at mEnds[10]. Only the very first field has none before it.
    const qsizetype from = index == 0 ? 0 : mEnds[std::size_t(index - 1)];
    return QString::fromUtf8(QByteArrayView(mText).sliced(from, mEnds[std::size_t(index)] - from));
}

void AppBookMetadataTable::appendRows(QByteArray& out, const TableRows& books) const
{
    p_appendRows(out, books);
}

void AppBookMetadataTable::p_appendRows(QByteArray& out, const TableRows& books) const
{
    Row fields;
    QString line;
    for (qsizetype b = 0; b < books.size(); ++b) {
        for (int i = 0; i < kColumns; ++i)
            fields[std::size_t(i)] = books.field(b, i);
        p_appendRow(line, fields);
    }
    out += line.toUtf8();
}

QString AppBookMetadataTable::pp_rating(double rating) const
{
    const auto known = mRatings.constFind(rating);
    if (known != mRatings.cend())
        return known.value();
    // The pattern writes no digit before the point: a book not rated would read ".0".
    const QString text = rating == 0 ? QStringLiteral("0")
                                     : ZNTCoreLib::zntFormatNumber(rating, QStringLiteral("#.0"), mLocale);
    // NaN is never equal to itself, so it would not be found again and each call would add an
    // entry. At 1000 entries the cache stops growing and further ratings are formatted each time.
    if (mRatings.size() < 1000 && !std::isnan(rating))
        mRatings.insert(rating, text);
    return text;
}

QStringList AppBookMetadataTable::headerNames() const
{
    const auto environment = AppModelEnvironment::shared();
    QStringList names;
    for (const char* key : kHeaderKeys) {
        const QString name = QString::fromLatin1(key);
        names.append(name == QLatin1String("uid") ? name : environment->localizedString(name));
    }
    return names;
}

AppBookMetadataTable::Row AppBookMetadataTable::row(const AppBookRef& book) const
{
    bool collectionsLookedUp = false;                // not looked up: the field stays empty
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    const auto resource = book->currentRecord();
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    Row fields;
    fields[0] = record->title();
    fields[1] = resource ? resource->uid() : QString();
    fields[2] = record->authors().join(QLatin1Char(';'));
    fields[3] = record->publisher();
    if (const auto date = record->pubblicationDate())
        fields[4] = date->text();

    const QString code = record->language();
    // The book's own language takes the first place even when it is empty: no code and one copy
    // whose language reads German give ",German".
    QStringList languages{code.isEmpty() ? QString() : lists.longLanguageName(code)};
    for (const DBResourceFormatRef& copy : book->availableLocalizations())
        languages.append(lists.longLanguageName(copy->localizedLanguage()));
    fields[5] = languages.join(QLatin1Char(','));
    fields[6] = record->category();

    QStringList items;
    for (const AppBookCollectionRef& collection : p_collectionsOf(book, collectionsLookedUp)) {
        QString item = collection->collection() ? collection->collection()->title() : QString();
        // An index of -1 stands for no number and leaves the bare title; 2 gives "Title (2)" and
        // 1.5 gives "Title (1.5)".
        if (collection->indexOfAssociatedBook() != -1)
            item += QStringLiteral(" (") + QString::number(collection->indexOfAssociatedBook(), 'g', QLocale::FloatingPointShortest) + QLatin1Char(')');
        items.append(item);
    }
    fields[kCollectionColumn] = items.join(QLatin1Char(','));

    fields[8] = pp_rating(record->rating());
    QStringList identifiers;
    for (const Pair& pair : record->identifiers())
        identifiers.append(pair.left.toString() + QLatin1Char(':') + pair.right.toString());
    fields[9] = identifiers.join(QLatin1Char(';'));
    QStringList formats;
    for (const DBResourceFormatRef& format : book->availableFormats())
        formats.append(format->format().toUpper());
    fields[10] = formats.join(QLatin1Char(','));
    return fields;
}

} // namespace MetadataExporterLib
