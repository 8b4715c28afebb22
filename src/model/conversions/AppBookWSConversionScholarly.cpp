// The conversions of the scholarly services: DOI content negotiation,
// Springer and IEEE Xplore. Each fills the citation data of the work and
// moves its ISSNs there from the identifiers.
#include "model/conversions/AppBookWSConversion.h"

#include "base/AppLocalization.h"
#include "model/conversions/WSConversionSupport.h"
#include "webservices/doi/ZNTDOINegotiationItem.h"
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResultItem.h"
#include "webservices/springer/ZNTSpringerItem.h"

using namespace ZNTEBookLib;
using WSConversion::CitationFields;

namespace {

// Scholarly services write in English.
const QString kScholarlyLanguage = QStringLiteral("en");

// The pages a range "101-108" spans; none for a first page alone or a
// range that is no range of numbers.
std::optional<qint64> pagesOfRange(const QString& range)
{
    // Exactly two parts are needed: "101" splits into one and "1-2-3" into three, and both give no
    // count.
    const QStringList ends = range.split(QLatin1Char('-'));
    if (ends.size() != 2)
        return std::nullopt;
    const qint64 first = WSConversion::leadingNumber(ends.at(0));
    const qint64 last = WSConversion::leadingNumber(ends.at(1));
    // leadingNumber gives 0 for an end that does not start with a number, so "e5-e9" stops at the
    // first test. The second refuses a shortened end: "101-8" would otherwise count as -92 pages.
    if (first <= 0 || last < first)
        return std::nullopt;
    // Both ends belong to the range, hence the added one: "101-108" is 8 pages and "5-5" is 1.
    return last - first + 1;
}

} // namespace

ZNTEBookRef AppBookWSConversion::pp_DOINegotiatedItemToEBook(const ZNTDOINegotiationLib::ZNTDOINegotiationItem& item)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(item.title());
    book->setAuthors(item.authors());
    book->setPublisher(item.publisher());
    book->setPubblicationDate(item.pubblicationDate());
    book->setLanguage(kScholarlyLanguage);
    book->setCategory(item.category());
    // The type takes two steps: the service's own type becomes a code of the application, and that
    // code is then looked up for the localised label the book stores.
    book->setType(WSConversion::bookLabelForTypeCode(AppLocalization::doiItemTypeToAppLabelType(item.type())));
    // takeIssns shortens the list it is given, so it works on this local copy and has to run
    // before setIdentifiers; the other way round the ISSNs would stay among the book's identifiers
    // as well.
    QList<Pair> identifiers = item.identifiers();
    const QStringList issns = WSConversion::takeIssns(identifiers);
    book->setIdentifiers(identifiers);
    book->setOwnerCollection(item.ownerCollection());
    // The volume is used twice: its leading number as the index in the owner collection, its full
    // text in the citation data. "12-13" gives the index 12 while the citation keeps "12-13".
    book->setIndexInOwnerCollection(WSConversion::leadingNumber(item.volume()));
    // A count is set only when the range yields one; a range text that yields none still goes into
    // the citation data.
    if (const auto pages = pagesOfRange(item.pageRange()))
        book->setNumberOfPages(*pages);
    book->setSource(item.url());
    // Fields may be handed over unchecked, since add leaves out the empty ones.
    book->setCitationData(CitationFields()
                              .add(QLatin1String("jrnlName"), item.ownerCollection())
                              .add(QLatin1String("volume"), item.volume())
                              .add(QLatin1String("issue"), item.issue())
                              .add(QLatin1String("issn"), WSConversion::joinedIssns(issns))
                              .add(QLatin1String("pgrng"), item.pageRange())
                              .data());
    book->setLocation(item.url());
    book->setMetadataSourceType(kDOI);
    return book;
}

ZNTEBookRef AppBookWSConversion::p_SpringerItemToEBook(const ZNTSpringerLib::ZNTSpringerItem& item)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(item.title());
    book->setAuthors(item.authors());
    book->setPublisher(item.publisher());
    // "2019-05-03", or less when the service knows less; anything else is no date.
    book->setPubblicationDate(PublicationDate::parse(item.publicationDate()));
    book->setLanguage(kScholarlyLanguage);
    book->setCategory(item.topicalCollection());
    book->setType(WSConversion::bookLabelForTypeCode(
        AppLocalization::springerItemTypeToAppLabelType(item.type().toLower())));
    book->setRightsHolder({item.rights()});
    QList<Pair> identifiers = item.identifiers();
    const QStringList issns = WSConversion::takeIssns(identifiers);
    book->setIdentifiers(identifiers);
    book->setOwnerCollection(item.publicationName());
    book->setIndexInOwnerCollection(WSConversion::leadingNumber(item.volume()));
    // Only a starting page is passed on as "pgrng" here, and no page count is set from it.
    book->setCitationData(CitationFields()
                              .add(QLatin1String("jrnlName"), item.publicationName())
                              .add(QLatin1String("volume"), item.volume())
                              .add(QLatin1String("issue"), item.issue())
                              .add(QLatin1String("issn"), WSConversion::joinedIssns(issns))
                              .add(QLatin1String("pgrng"), item.startingPage())
                              .add(QLatin1String("jrnlID"), item.journalID())
                              .add(QLatin1String("issuetype"), item.issueType())
                              .data());
    // The first web address; the record also lists bare DOIs there.
    for (const QString& url : item.urls()) {
        // The test looks for "http" anywhere and ignores letter case, so an address in capitals
        // passes too and a bare "10.1000/1" does not. With no match, location and source are both
        // left unset.
        if (url.contains(QLatin1String("http"), Qt::CaseInsensitive)) {
            book->setLocation(url);
            book->setSource(url);
            break;
        }
    }
    book->setMetadataSourceType(kSpringer);
    return book;
}

ZNTEBookRef AppBookWSConversion::pp_IEEEXploreItemToEBook(const ZNTIEEEXPloreLib::ZNTIEEEXPloreQueryResultItem& item)
{
    auto book = std::make_shared<ZNTEBook>();
    book->setTitle(item.title());
    book->setAuthors(item.authors());
    book->setPublisher(item.publisher());
    book->setSynopsis(item.synopsis());
    book->setPubblicationDate(item.pubblicationDate());
    book->setLanguage(kScholarlyLanguage);
    // The two keyword lists go separate ways: this one becomes the category, joined by ";", and
    // keywords() fills the book's keywords.
    book->setCategory(item.ieeeKeywords().join(QLatin1Char(';')));
    book->setType(WSConversion::bookLabelForTypeCode(AppLocalization::ieeeItemTypeToAppLabelType(item.type())));
    if (item.accessType().contains(QLatin1String("locked"), Qt::CaseInsensitive))
        book->setRightsHolder({QStringLiteral("IEEE")});
    QList<Pair> identifiers = item.identifiers();
    const QStringList issns = WSConversion::takeIssns(identifiers);
    book->setIdentifiers(identifiers);
    book->setKeywords(item.keywords());
    book->setOwnerCollection(item.ownerCollection());
    book->setIndexInOwnerCollection(WSConversion::leadingNumber(item.volume()));
    // "101-108"; a first page alone is the range "101".
    QString pageRange;
    // The end counts only behind a start: 101 and 108 give "101-108", 101 and 0 give "101", and 0
    // and 108 give an empty text, which add then leaves out.
    if (item.pageStart() > 0) {
        pageRange = QString::number(item.pageStart());
        if (item.pageEnd() > 0)
            pageRange += QLatin1Char('-') + QString::number(item.pageEnd());
    }
    // The issue is a number here, so a value of 0 or less is replaced by an empty QVariant; add
    // finds no text in it and drops the field instead of storing a 0.
    book->setCitationData(CitationFields()
                              .add(QLatin1String("jrnlName"), item.ownerCollection())
                              .add(QLatin1String("volume"), item.volume())
                              .add(QLatin1String("issue"), item.issue() > 0 ? QVariant(item.issue()) : QVariant())
                              .add(QLatin1String("issn"), WSConversion::joinedIssns(issns))
                              .add(QLatin1String("pgrng"), pageRange)
                              .add(QLatin1String("jrnlID"), item.ownerCollectionUID())
                              .add(QLatin1String("issuetype"), item.typeAsString())
                              .add(QLatin1String("confloc"), item.conferenceLocation())
                              .add(QLatin1String("confdate"), item.conferenceDate())
                              .data());
    book->setLocation(item.url());
    book->setSource(item.source());
    book->setMetadataSourceType(kIEEEXplore);
    return book;
}
