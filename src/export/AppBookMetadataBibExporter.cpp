#include "export/AppBookMetadataBibExporter.h"

#include "core/gui/ZNTTextData.h"
#include "ebook/record/BookCitationData.h"
#include "export/MetadataExporterLib.h"
#include "export/bibtex/ZNTBibTexContainer.h"
#include "export/bibtex/ZNTBibTexLib.h"

namespace MetadataExporterLib {

using ZNTBibTexLib::safeValue;
using ZNTBibTexLib::ZNTBibTexEntity;

namespace {

// Each item made safe and put in braces, joined by ",": "{sea},{tides}".
QString bracedList(const QStringList& items)
{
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

} // namespace

AppBookMetadataBibExporter::AppBookMetadataBibExporter()
    : AppBookMetadataExporter(bibTeX)
{
}

AppBookMetadataBibExporter::~AppBookMetadataBibExporter() = default;

void AppBookMetadataBibExporter::p_writeOpening(Sink&, const AppBookRef&)
{
    mDictionary = std::make_unique<AppBibTexDictionary>();
    mFirstLine = true;
}

bool AppBookMetadataBibExporter::p_writeBook(Sink& out, const AppBookRef& book)
{
    if (!p_readable(book))
        return false;
    mLine.resize(0);                                 // keeps its room
    if (!mFirstLine)
        mLine += ZNTBibTexLib::ZNTBibTexContainer::lineEnd();
    mFirstLine = false;
    entryFor(book)->appendTo(mLine);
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
        if (const qint64 number = record->indexInOwnerCollection(); number != -1)
            entry->setVolume(QString::number(number));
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

void AppBookMetadataBibExporter::pp_addCitationData(ZNTBibTexEntity& entry, const QString& citationData) const
{
    // Text that is not citation data reads as no fields.
    const Dictionary fields = ZNTEBookLib::bookCitationDataToDictionary(citationData);
    for (const auto& [key, value] : fields) {
        const QString name = key.toString();
        const QString text = value.toString();
        const auto is = [&](const char* element) { return name.compare(QLatin1String(element), Qt::CaseInsensitive) == 0; };
        if (is("jrnlName")) {
            entry.setJournal(safeValue(text));
        } else if (is("volume")) {
            entry.setVolume(safeValue(text));
        } else if (is("issue")) {
            entry.setIssueNumber(safeValue(text));
        } else if (is("pgrng")) {
            const ZNTBibTexEntity::PageRange range = ZNTBibTexEntity::pageRangeFromText(text);
            if (range.start > 0)
                entry.setPages(range);
            else
                entry.setValueForKey(QStringLiteral("pages"), safeValue(text)); // no page number: as stored
        } else if (is("issuetype")) {
            entry.setValueForKey(QStringLiteral("issueType"), safeValue(text));
        } else if (is("issn")) {
            // The reader gives several ISSNs joined by ";".
            entry.setValueForKey(QStringLiteral("issn"), safeValue(QString(text).replace(QLatin1Char(';'), QLatin1Char(','))));
        }
    }
}

} // namespace MetadataExporterLib
