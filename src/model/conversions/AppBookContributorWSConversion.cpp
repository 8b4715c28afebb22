/*
 * Fills a new contributor from an author record of one of four web services.
 * contributorForWSObject makes the contributor, finds the record's class by trying casts, and
 * passes both to the matching function, which sets the source key, the name, at most one location
 * and, for three of them, the description. The public helpers that build descriptions and web
 * pages share no state, so they also work alone on a record.
 */
#include "model/conversions/AppBookContributorWSConversion.h"

#include "core/ZNTDataReference.h"
#include "model/conversions/AppBookWSConversion.h"
#include "model/conversions/WSConversionSupport.h"
#include "webservices/comicvine/ZNTComicVineAuthor.h"
#include "webservices/goodreads/ZNTGoodReadsAuthor.h"
#include "webservices/librarything/ZNTLibraryThingAuthor.h"
#include "webservices/marvel/ZNTMarvelAuthor.h"

namespace {

using Conversion = AppBookContributorWSConversion;

void contributorFromGoodReads(AppBookContributor& contributor, const ZNTGoodReadsLib::ZNTGoodReadsAuthor& author)
{
    contributor.metadataSourceType = AppBookWSConversion::kGoodReads;
    contributor.contributor()->setName(author.name());
    // An empty address sets no location, so that no contributor carries a service's label with
    // nothing behind it.
    if (!author.linkURL().isEmpty())
        contributor.setLocation(Conversion::webPage(author.linkURL(), AppBookContributorWSConversion::kGoodReadsLabel));
    contributor.description = Conversion::goodReadsDescription(author);
}

void contributorFromLibraryThing(AppBookContributor& contributor, const ZNTLibraryThingsLib::ZNTLibraryThingAuthor& author)
{
    contributor.metadataSourceType = AppBookWSConversion::kLibraryThing;
    contributor.contributor()->setName(author.name());
    if (!author.url().isEmpty())
        contributor.setLocation(Conversion::webPage(author.url(), AppBookContributorWSConversion::kLibraryThingLabel));
    // Never empty, even for an author with no details: the labels of the four middle lines are
    // still there.
    contributor.description = Conversion::libraryThingDescription(author);
}

void contributorFromComicVine(AppBookContributor& contributor, const ZNTComicVineLib::ZNTComicVineAuthor& person)
{
    contributor.metadataSourceType = AppBookWSConversion::kComicVine;
    contributor.contributor()->setName(person.name());
    // One location at most is set. The person's own site wins, the service's page is taken only
    // when there is no such site, and the label follows the choice.
    if (!person.websiteUrl().isEmpty())
        contributor.setLocation(Conversion::webPage(person.websiteUrl(), AppBookContributorWSConversion::kOfficialSiteLabel));
    else if (!person.url().isEmpty())
        contributor.setLocation(Conversion::webPage(person.url(), AppBookContributorWSConversion::kComicVineLabel));
    contributor.description = person.biography();
}

void contributorFromMarvel(AppBookContributor& contributor, const ZNTMarvelLib::ZNTMarvelAuthor& creator)
{
    contributor.metadataSourceType = AppBookWSConversion::kMarvel;
    // Parts the catalogue leaves empty are left out, so that the sort name
    // ends in a real last word.
    QStringList parts;
    // "Ann", "", " Lee " and "" give "Ann Lee"; joined as they come, they would leave extra blanks
    // in the middle and at the end. Four blank parts give an empty name.
    for (const QString& part : {creator.firstName(), creator.middleName(), creator.lastName(), creator.suffix()}) {
        if (!part.trimmed().isEmpty())
            parts.append(part.trimmed());
    }
    contributor.contributor()->setName(parts.join(QLatin1Char(' ')));
    // The link goes to DBLocation as the record gives it, not through webPage, so no label is set
    // here. Links after the first are not used.
    if (const auto urls = creator.urls(); !urls.isEmpty())
        contributor.setLocation(std::make_shared<DBLocation>(urls.first()));
}

} // namespace

AppBookContributorRef AppBookContributorWSConversion::contributorForWSObject(
    const ZNTWebServicesCoreLib::ZNTWSObjectRef& record)
{
    // Made before the record is looked at, because it is the answer in every case. A null record
    // fails all the casts and comes back as a contributor without a name, so callers test the
    // name, not the pointer, before they store it.
    auto contributor = std::make_shared<AppBookContributor>(QString());
    if (const auto author = std::dynamic_pointer_cast<ZNTGoodReadsLib::ZNTGoodReadsAuthor>(record))
        contributorFromGoodReads(*contributor, *author);
    else if (const auto author = std::dynamic_pointer_cast<ZNTLibraryThingsLib::ZNTLibraryThingAuthor>(record))
        contributorFromLibraryThing(*contributor, *author);
    else if (const auto person = std::dynamic_pointer_cast<ZNTComicVineLib::ZNTComicVineAuthor>(record))
        contributorFromComicVine(*contributor, *person);
    else if (const auto creator = std::dynamic_pointer_cast<ZNTMarvelLib::ZNTMarvelAuthor>(record))
        contributorFromMarvel(*contributor, *creator);
    return contributor;
}

QString AppBookContributorWSConversion::libraryThingDescription(const ZNTLibraryThingsLib::ZNTLibraryThingAuthor& author)
{
    // The language asked of every field but the summary, which takes none. The values "French" and
    // "Swiss" give "Nationality:French;  Swiss", with two blanks after the semicolon where the
    // next three lines have one; no values give the bare "Nationality:".
    const QString english = ZNTLibraryThingsLib::ZNTLibraryThingQueryResultItem::kEnglish;
    // Every line is there, empty or not, so that the lines keep their places.
    const QStringList lines{
        author.summary(),
        QLatin1String("Nationality:") + author.nationality(english).join(QLatin1String(";  ")),
        QLatin1String("Education:") + author.education(english).join(QLatin1String("; ")),
        QLatin1String("Awards:") + author.awards(english).join(QLatin1String("; ")),
        QLatin1String("Residences:") + author.residences(english).join(QLatin1String("; ")),
        author.biography(english),
    };
    return lines.join(WSConversion::kLineEnd);
}

QString AppBookContributorWSConversion::goodReadsDescription(const ZNTGoodReadsLib::ZNTGoodReadsAuthor& author)
{
    // The summary keeps the first place even when it is empty: with the biography "Text" the
    // result is then a line end followed by "Text", so the biography is not mistaken for the
    // summary. An empty biography adds no line end.
    QStringList lines{author.summary()};
    if (const QString biography = author.biography(); !biography.isEmpty())
        lines.append(biography);
    return lines.join(WSConversion::kLineEnd);
}

DBLocationRef AppBookContributorWSConversion::webPage(const QString& address, const QString& label)
{
    // The address is not tested here, so callers check for an empty one first. The content is
    // stored as plain bytes, and the data type is what marks them as an address.
    auto location = std::make_shared<DBLocation>();
    location->setLabel(label);
    location->setContent(address.toUtf8());
    location->setDataType(ZNTCoreLib::ZNTDataReference::kUrlType);
    return location;
}
