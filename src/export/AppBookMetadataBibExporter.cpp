/*
 * Builds a BibTeX entry for a book by two routes that follow the same field rules: entryFor()
 * fills an entity object, while appendEntry() collects the fields in the reused mFields and writes
 * them straight to a string. p_writeBook() takes the second route, so a rule changed in one has to
 * be changed in the other. p_writeOpening() renews the state of an export and has to run before
 * its first p_writeBook().
 */
#include "export/AppBookMetadataBibExporter.h"

#include "core/gui/ZNTTextData.h"
#include "ebook/record/BookCitationData.h"
#include "export/MetadataExporterLib.h"
#include "export/bibtex/ZNTBibTexContainer.h"
#include "export/bibtex/ZNTBibTexLib.h"
#include "model/book/AppModelEnvironment.h"

#include <QLocale>
#include <algorithm>

namespace MetadataExporterLib {

using ZNTBibTexLib::safeValue;
using ZNTBibTexLib::ZNTBibTexEntity;

namespace {

// Each item made safe and put in braces, joined by ",": "{sea},{tides}".
QString bracedList(const QStringList& items)
{
    // The comma test can look at out because each item adds at least its two braces: an empty item
    // followed by "a" gives {},{a}.
    QString out;
    for (const QString& item : items) {
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += QLatin1Char('{');
        ZNTBibTexLib::appendValue(out, item);
        out += QLatin1Char('}');
    }
    return out;
}

// Whether two field names are one, whatever their letter case. Field names
// are short and nearly always ASCII: most pairs are spelled the same or
// differ in their length or first letter, which is told without Qt's
// comparison of folded letters.
bool sameFieldName(const QString& a, const QString& b)
{
    // Unequal lengths end the test first, and two empty names are equal on the next one, so
    // front() below is reached only with a character to read.
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    const char16_t x = a.front().unicode();
    const char16_t y = b.front().unicode();
    // Setting bit 0x20 folds ASCII capitals: T (0x54) and t (0x74) both give 0x74. The test can
    // only turn a pair down; a pair it lets through is still compared in full.
    if (x < 128 && y < 128 && (x | 0x20) != (y | 0x20))
        return false;
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

AppBookMetadataBibExporter::AppBookMetadataBibExporter()
    : AppBookMetadataExporter(bibTeX)
{
}

AppBookMetadataBibExporter::~AppBookMetadataBibExporter() = default;

void AppBookMetadataBibExporter::p_prepare(const QList<AppBookRef>&) {}

void AppBookMetadataBibExporter::p_writeOpening(Sink&, const AppBookRef&)
{
    // The cached types were read from the old dictionary, so the two are renewed together.
    // mFirstLine starts true again, or the text would open with a line end.
    mDictionary = std::make_unique<AppBibTexDictionary>();
    mEntryTypes.clear();
    mFirstLine = true;
}

bool AppBookMetadataBibExporter::p_writeBook(Sink& out, const AppBookRef& book)
{
    // False goes back to Stream::add(), which fails the whole run: an unreadable book is not
    // skipped.
    if (!p_readable(book))
        return false;
    mLine.resize(0);                                 // keeps its room
    // The line end goes in front of an entry, not after it, because the last book is not known
    // here.
    if (!mFirstLine)
        mLine += ZNTBibTexLib::ZNTBibTexContainer::lineEnd();
    mFirstLine = false;
    appendEntry(mLine, book);
    out.append(mLine);
    return true;
}

ZNTBibTexLib::ZNTBibTexEntityRef AppBookMetadataBibExporter::entryFor(const AppBookRef& book)
{
    if (!mDictionary)
        mDictionary = std::make_unique<AppBibTexDictionary>();
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    auto entry = std::make_shared<ZNTBibTexEntity>(mDictionary->itemByBookType(book->typeCode()));
    const auto resource = book->currentRecord();
    entry->setUid(ZNTBibTexLib::safeCitationKey(resource ? resource->uid() : QString()));

    entry->setTitle(safeValue(record->title()));
    QStringList authors = record->authors();
    for (QString& name : authors)
        name = safeValue(name);
    entry->setAuthors(authors);
    entry->setPublisher(safeValue(record->publisher()));
    // No author or publisher: no field, as for the year (an empty field
    // reads to citation tools as a value).
    {
        Dictionary fields = entry->data();          // the entry's own fields, shared
        // Removal comes after the setters, so it takes out what they stored for a blank value as
        // well as any preset of a required field.
        if (authors.isEmpty())
            fields.remove(QStringLiteral("author"));
        if (record->publisher().trimmed().isEmpty())
            fields.remove(QStringLiteral("publisher"));
    }
    // No date: no year or month, even where the type requires one (a
    // placeholder year reads to citation tools as a year).
    if (const auto date = record->pubblicationDate()) {
        entry->setYear(QString::number(date->year()));
        if (date->month() > 0 && entry->isKeyRequired(QStringLiteral("month")))
            entry->setMonth(QStringLiteral("%1").arg(date->month(), 2, 10, QLatin1Char('0')));
    } else {
        Dictionary fields = entry->data();          // the entry's own fields, shared
        fields.remove(QStringLiteral("year"));
        fields.remove(QStringLiteral("month"));
    }
    const QString series = record->ownerCollection();
    if (!series.isEmpty()) {
        entry->setCollection(safeValue(series));
        // -1 stands for no number. The shortest form drops needless digits: 2.0 is written 2 and
        // 2.5 stays 2.5.
        if (const double number = record->indexInOwnerCollection(); number != -1)
            entry->setVolume(QString::number(number, 'g', QLocale::FloatingPointShortest));
    }
    // Under the BibTeX field names: the record spells the types "DOI", "ISBN".
    for (const Pair& identifier : record->identifiers()) {
        const QString type = identifier.left.toString();
        if (type.compare(QLatin1String("doi"), Qt::CaseInsensitive) == 0
            || type.compare(QLatin1String("isbn"), Qt::CaseInsensitive) == 0)
            entry->setValueForKey(type.toLower(), safeValue(identifier.right.toString(), ZNTBibTexLib::isVerbatimField(type)));
    }
    if (const QString synopsis = record->synopsis(); !synopsis.isEmpty())
        entry->setSynopsis(safeValue(ZNTTextData::textToPlainText(synopsis)));
    if (const QStringList keywords = record->keywords(); !keywords.isEmpty())
        entry->setKeywords(bracedList(keywords));
    if (const QStringList annotations = record->annotations(); !annotations.isEmpty())
        entry->setAnnotation(bracedList(annotations));
    if (const QString citationData = record->citationData(); !citationData.isEmpty())
        pp_addCitationData(*entry, citationData);
    return entry;
}

// Translates citation elements to BibTeX fields and hands each name and value to set, so that the
// entity and the Fields list are filled by one mapping. Element names match whatever their letter
// case; an element not listed is dropped.
template <class Set>
void AppBookMetadataBibExporter::pp_setCitationFields(const QString& citationData, Set&& set)
{
    // Text that is not citation data reads as no fields; a field met again
    // sets its value again, so the later one is written.
    ZNTEBookLib::forEachBookCitationField(citationData, [&](const QString& name, const QString& text) {
        const auto is = [&](QLatin1String element) {
            return name.size() == element.size() && name.compare(element, Qt::CaseInsensitive) == 0;
        };
        if (is(QLatin1String("jrnlName"))) {
            set(QStringLiteral("journal"), ZNTBibTexLib::safeValueOf(text));
        } else if (is(QLatin1String("volume"))) {
            set(QStringLiteral("volume"), ZNTBibTexLib::safeValueOf(text));
        } else if (is(QLatin1String("issue"))) {
            set(QStringLiteral("number"), ZNTBibTexLib::safeValueOf(text));
        } else if (is(QLatin1String("pgrng"))) {
            // A start of 12 with a length of 1 gives 12; a longer range whose last() is 15 gives
            // 12--15.
            const ZNTBibTexEntity::PageRange range = ZNTBibTexEntity::pageRangeFromText(text);
            if (range.start > 0) {
                QString pages = QString::number(range.start);
                if (range.length > 1)
                    pages += QLatin1String("--") + QString::number(range.last());
                set(QStringLiteral("pages"), pages);
            } else {
                set(QStringLiteral("pages"), ZNTBibTexLib::safeValueOf(text)); // no page number: as stored
            }
        } else if (is(QLatin1String("issuetype"))) {
            set(QStringLiteral("issueType"), ZNTBibTexLib::safeValueOf(text));
        } else if (is(QLatin1String("issn"))) {
            // The reader gives several ISSNs joined by ";".
            set(QStringLiteral("issn"), ZNTBibTexLib::safeValueOf(QString(text).replace(QLatin1Char(';'), QLatin1Char(','))));
        }
    });
}

void AppBookMetadataBibExporter::pp_addCitationData(ZNTBibTexEntity& entry, const QString& citationData) const
{
    pp_setCitationFields(citationData, [&](const QString& name, const QString& value) { entry.setValueForKey(name, value); });
}

// ---- The entry written straight from the book

void AppBookMetadataBibExporter::Fields::set(const QString& name, const QString& value)
{
    // A name met again keeps its place and its first spelling, and only the value changes. A
    // required field therefore stays where the type's list put it.
    for (std::size_t i = 0; i < mCount; ++i) {
        if (sameFieldName(mFields[i].name, name)) {
            mFields[i].value = value;
            return;
        }
    }
    // Slots from mCount up are left over from earlier entries and are overwritten before the
    // vector grows: after an entry of 12 fields, the next one needs no new slot until its 13th.
    if (mCount == mFields.size())
        mFields.push_back(Field{name, value});
    else
        mFields[mCount] = Field{name, value};
    ++mCount;
}

void AppBookMetadataBibExporter::Fields::remove(const QString& name)
{
    for (std::size_t i = 0; i < mCount; ++i) {
        if (sameFieldName(mFields[i].name, name)) {
            // The rotation moves the field behind the others in use and keeps their order: a, b, c
            // without a becomes b, c, a with mCount at 2. One match is enough, as set() never
            // stores a name twice.
            std::rotate(mFields.begin() + std::ptrdiff_t(i), mFields.begin() + std::ptrdiff_t(i) + 1,
                        mFields.begin() + std::ptrdiff_t(mCount));
            --mCount;
            return;
        }
    }
}

void AppBookMetadataBibExporter::Fields::appendTo(QString& out) const
{
    bool first = true;
    for (std::size_t i = 0; i < mCount; ++i) {
        const Field& field = mFields[i];
        // Where the name will start, counted past the comma if one is due. If appendName() adds
        // nothing, the comma has to go again: from size 10 the comma makes 11, at is 11, and
        // truncating to 10 restores the text.
        const qsizetype at = out.size() + (first ? 0 : 1);
        if (!first)
            out += QLatin1Char(',');
        ZNTBibTexLib::appendName(out, field.name);
        if (out.size() == at) {                      // nothing of the name was fit to write
            out.truncate(first ? at : at - 1);
            continue;
        }
        first = false;
        out += QLatin1String("={");
        ZNTBibTexLib::appendValue(out, field.value, ZNTBibTexLib::isVerbatimField(field.name));
        out += QLatin1Char('}');
    }
}

// The reference points into the hash, where a later insert or a clear can end it, so the caller
// must be done with it before asking for another type.
const AppBookMetadataBibExporter::EntryType& AppBookMetadataBibExporter::pp_entryType(const QString& storedType)
{
    const auto known = mEntryTypes.constFind(storedType);
    if (known != mEntryTypes.cend())
        return known.value();
    if (!mDictionary)
        mDictionary = std::make_unique<AppBibTexDictionary>();
    // The code of the stored type, as AppBook::typeCode() gives it.
    const AppLocalizedLists& lists = AppModelEnvironment::shared()->localizedLists();
    const QString code = lists.hasBookType(storedType) ? storedType : lists.bookTypeForLabel(storedType);
    const ZNTBibTexLib::ZNTBibTexEntityTypeInfoRef type = mDictionary->itemByBookType(code);
    // An invalid type is cached too, with an empty name, so the lookup is not repeated for the
    // next book of that kind.
    EntryType entryType;
    entryType.valid = type && type->isValid();
    if (entryType.valid) {
        entryType.name = type->name();
        entryType.required = type->requiredFields();
    }
    return mEntryTypes.insert(storedType, entryType).value();
}

// Works in three steps: presets the required fields, sets or removes fields from the record, then
// writes the entry. Nothing is added to out before the last step, so the early return leaves it as
// it was.
void AppBookMetadataBibExporter::appendEntry(QString& out, const AppBookRef& book)
{
    using ZNTBibTexLib::safeValueOf;
    static const QString kPlaceholder = QString::fromLatin1(ZNTBibTexEntity::kPlaceholder);
    static const QString kAnd = QStringLiteral(" and ");
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    const EntryType& type = pp_entryType(record->type());
    if (!type.valid || type.name.isEmpty())
        return;                                      // an entry without a type is not written
    // The list still counts the previous book's fields; without this they could be written again.
    mFields.clear();
    // Set first, the required fields also come first in the text, in the type's order. One that
    // nothing below sets or removes goes out with the placeholder, such as a required journal when
    // there is no citation data.
    for (const QString& field : type.required)
        mFields.set(field, kPlaceholder);

    static const QString kTitle = QStringLiteral("title");
    static const QString kAuthor = QStringLiteral("author");
    static const QString kPublisher = QStringLiteral("publisher");
    static const QString kYear = QStringLiteral("year");
    static const QString kMonth = QStringLiteral("month");
    static const QString kSeries = QStringLiteral("series");
    static const QString kVolume = QStringLiteral("volume");
    static const QString kAbstract = QStringLiteral("abstract");
    static const QString kKeywords = QStringLiteral("keywords");
    static const QString kAnnote = QStringLiteral("annote");
    mFields.set(kTitle, safeValueOf(record->title()));
    QString authors;                                 // each name made safe, joined by " and "
    bool firstName = true;
    for (const QString& name : record->authors()) {
        if (!firstName)
            authors += kAnd;
        firstName = false;
        ZNTBibTexLib::appendValue(authors, name);
    }
    // remove() also takes away the placeholder of a required author, so the field is absent and
    // not n/a.
    if (authors.isEmpty())
        mFields.remove(kAuthor);
    else
        mFields.set(kAuthor, authors);
    if (record->publisher().trimmed().isEmpty())
        mFields.remove(kPublisher);
    else
        mFields.set(kPublisher, safeValueOf(record->publisher()));
    // No date: no year or month, even where the type requires one.
    if (const auto date = record->pubblicationDate()) {
        mFields.set(kYear, QString::number(date->year()));
        if (date->month() > 0 && type.required.contains(kMonth, Qt::CaseInsensitive))
            mFields.set(kMonth, QStringLiteral("%1").arg(date->month(), 2, 10, QLatin1Char('0')));
    } else {
        mFields.remove(kYear);
        mFields.remove(kMonth);
    }
    const QString series = record->ownerCollection();
    if (!series.isEmpty()) {
        mFields.set(kSeries, safeValueOf(series));
        if (const double number = record->indexInOwnerCollection(); number != -1)
            mFields.set(kVolume, QString::number(number, 'g', QLocale::FloatingPointShortest));
    }
    for (const Pair& identifier : record->identifiers()) {
        const QString idType = identifier.left.toString();
        if (idType.compare(QLatin1String("doi"), Qt::CaseInsensitive) == 0
            || idType.compare(QLatin1String("isbn"), Qt::CaseInsensitive) == 0)
            mFields.set(idType.toLower(), safeValueOf(identifier.right.toString(), ZNTBibTexLib::isVerbatimField(idType)));
    }
    // A description of nothing but blanks (an empty RTF document) is left
    // out, as every empty field is.
    if (const QString synopsis = record->synopsis(); !synopsis.isEmpty()) {
        const QString plain = ZNTTextData::textToPlainText(synopsis);
        if (!plain.trimmed().isEmpty())
            mFields.set(kAbstract, safeValueOf(plain));
    }
    if (const QStringList keywords = record->keywords(); !keywords.isEmpty())
        mFields.set(kKeywords, bracedList(keywords));
    if (const QStringList annotations = record->annotations(); !annotations.isEmpty())
        mFields.set(kAnnote, bracedList(annotations));
    // Last, because a field set again replaces the earlier value: a citation volume of 12
    // overrides a series number of 3 set above, in the same place in the entry.
    if (const QString citationData = record->citationData(); !citationData.isEmpty())
        pp_setCitationFields(citationData, [&](const QString& name, const QString& value) { mFields.set(name, value); });

    const auto resource = book->currentRecord();
    // With the type book, the uid b7 and a title as the only field this gives
    // @book{b7,title={Tides}}. The comma after the key is written even when there is no key.
    out += QLatin1Char('@');
    ZNTBibTexLib::appendName(out, type.name);
    out += QLatin1Char('{');
    if (resource)
        ZNTBibTexLib::appendCitationKey(out, resource->uid());
    out += QLatin1Char(',');
    mFields.appendTo(out);
    out += QLatin1Char('}');
}

} // namespace MetadataExporterLib
