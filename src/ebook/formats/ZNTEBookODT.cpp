/*
 * Fills a record from an OpenDocument text package through ZNTODTConsumer. Loading sets the Dublin
 * Core values first, then lets pp_readPeople correct the authors and keywords from the other
 * metadata elements, and then takes the statistics. The cover and picture paths come last, before
 * the picture cache is sized.
 */
#include "ebook/formats/ZNTEBookODT.h"

#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/readers/PackageReading.h"
#include "ebook/readers/ZNTODTConsumer.h"
#include "ebook/record/BookDublinCore.h"
#include "ebook/record/EBookKeys.h"

namespace ZNTEBookLib {

using FormatRecords::setStatistic;
using FormatRecords::statistic;

ZNTEBookODT::ZNTEBookODT()
{
    FormatRecords::beginRecord(*this, QStringLiteral("odt"), FormatRecords::kTypeElectronicBook);
}

// The four counts are kept under keys of the record, through the shared statistic helpers, and not
// in fields of this class.
qint64 ZNTEBookODT::wordsCount() const { return statistic(*this, kKeyWordsCount); }
void ZNTEBookODT::setWordsCount(qint64 count) { setStatistic(*this, kKeyWordsCount, count); }
qint64 ZNTEBookODT::paragraphsCount() const { return statistic(*this, kKeyParagraphsCount); }
void ZNTEBookODT::setParagraphsCount(qint64 count) { setStatistic(*this, kKeyParagraphsCount, count); }
qint64 ZNTEBookODT::charactersCount() const { return statistic(*this, kKeyCharsCount); }
void ZNTEBookODT::setCharactersCount(qint64 count) { setStatistic(*this, kKeyCharsCount, count); }
qint64 ZNTEBookODT::imagesCount() const { return statistic(*this, kKeyImagesCount); }
void ZNTEBookODT::setImagesCount(qint64 count) { setStatistic(*this, kKeyImagesCount, count); }

namespace {

// The element's name without its prefix ("meta:keyword" and "keyword" are one).
bool isOdtElement(const ZNTMetadataLib::ZNTMetadataElementRef& element, QLatin1String localName)
{
    // Section -1 is the last piece, so a name without a colon is compared whole. Letter case is
    // ignored, and a null element matches nothing.
    return element && element->name().section(QLatin1Char(':'), -1).compare(localName, Qt::CaseInsensitive) == 0;
}

} // namespace

// Starts from the authors already in the record, so it must run after bookMetadataFromDCElements
// has set those of dc:creator.
void ZNTEBookODT::pp_readPeople(const ZNTMetadataLib::ZNTMetadataElementList& elements)
{
    // dc:creator is whoever changed the document last; its author is
    // meta:initial-creator, when the document names one.
    QStringList authors = this->authors();
    QStringList keywords;
    for (const ZNTMetadataLib::ZNTMetadataElementRef& element : elements) {
        if (isOdtElement(element, QLatin1String("initial-creator"))) {
            // An element that names nobody leaves the authors as they were; of several that name
            // someone, the last one wins.
            if (const QStringList named = FormatRecords::authorsFromField(element->toString()); !named.isEmpty())
                authors = named;
        } else if (isOdtElement(element, QLatin1String("keyword"))) {
            // Keywords add up over the elements: one holding "sea, ships" and another holding
            // "war" give three.
            keywords += FormatRecords::keywordsAtSeparators(element->toString());
        }
    }
    // "A; B" and "A & B" in one field name two people, as in other documents.
    QStringList split;
    // Names from initial-creator have been split once already; this pass is needed for those that
    // came from dc:creator.
    for (const QString& author : std::as_const(authors))
        split += FormatRecords::authorsFromField(author);
    // An empty result never erases what the record holds; the same goes for the keywords below.
    if (!split.isEmpty())
        setAuthors(split);
    if (!keywords.isEmpty())
        setKeywords(keywords);
}

bool ZNTEBookODT::p_isValidSource(const FolderItem& file)
{
    const std::optional<QString> extension = FormatRecords::acceptedExtension(file, kRecordClass);
    return extension && p_storeFormat(*extension);
}

void ZNTEBookODT::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
    const ConsumerRef consumer = archiveConsumer();
    auto reader = std::make_shared<ZNTODTConsumer>();
    // With no consumer the reader gets a null extractor, and isValid decides whether anything is
    // read.
    reader->setActiveExtractor(consumer ? consumer->activeExtractor() : nullptr);
    if (reader->isValid()) {
        setValueForKey(FormatRecords::kKeyMimeType, reader->mimeType());
        // Must come before pp_readPeople, which reads these authors back and may replace them.
        bookMetadataFromDCElements(*this, reader->dcElements());
        FormatRecords::readDescriptionMarkup(*this);  // as other managers' tools write it: HTML
        if (const auto metadata = reader->metadata()) {
            pp_readPeople(metadata->elements());
            for (const ZNTMetadataLib::ZNTMetadataElementRef& element : metadata->elements()) {
                // Written "meta:document-statistic"; the item may keep the local name.
                if (!isOdtElement(element, QLatin1String("document-statistic")))
                    continue;
                // Text that is no whole number counts as 0, just as a missing attribute does: " 12
                // " gives 12, "twelve" gives 0.
                const auto count = [&](const char* attribute) {
                    return PackageReading::attributeText(element, QString::fromLatin1(attribute)).trimmed().toLongLong();
                };
                setNumberOfPages(count("meta:page-count"));
                setWordsCount(count("meta:word-count"));
                setParagraphsCount(count("meta:paragraph-count"));
                setCharactersCount(count("meta:character-count"));
                setImagesCount(count("meta:image-count"));
                break;                               // only the first statistics element counts
            }
        }
        setCover(reader->cover());
        mImagesPath = reader->imagesPaths();
    }
    // Outside the test on purpose of size: the cache follows mImagesPath even when the package
    // could not be read.
    p_resizePictureCache(mImagesPath.size());
}

} // namespace ZNTEBookLib
