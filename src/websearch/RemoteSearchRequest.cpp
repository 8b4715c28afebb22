/*
 * Answers questions about a search request and judges the status a request to a service ended
 * with. The identifier methods work on one list of kind and value pairs, in which a kind may occur
 * several times: a value is looked up before it is added, a kind's values are read together, and a
 * kind can be taken out as a whole. Types, kinds and values are compared without regard to letter
 * case.
 */
#include "websearch/RemoteSearchRequest.h"

#include "http/Fetcher.h"
#include "model/book/AppModelEnvironment.h"
#include "webservices/core/ZNTMDSessionBase.h"

bool RemoteSearchRequest::isComic() const
{
    return type.compare(QLatin1String("comic"), Qt::CaseInsensitive) == 0;
}

bool RemoteSearchRequest::isAcademic() const
{
    // A request without a type is not academic, and the environment's lists are not read for it.
    return !type.isEmpty() && AppModelEnvironment::shared()->lists().academicTypes().contains(type, Qt::CaseInsensitive);
}

qsizetype RemoteSearchRequest::indexOfIdentifier(const QString& kind, const QString& value) const
{
    for (qsizetype i = 0; i < identifiers.size(); ++i) {
        const Pair& known = identifiers.at(i);
        // Both parts must match: the same number under "ean" and "isbn" counts as two identifiers.
        if (known.left.toString().compare(kind, Qt::CaseInsensitive) == 0
            && known.right.toString().compare(value, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QStringList RemoteSearchRequest::identifiersOf(const QString& kind) const
{
    QStringList values;
    for (const Pair& identifier : identifiers) {
        // The values keep the request's order; a kind that is not there gives an empty list.
        if (identifier.left.toString().compare(kind, Qt::CaseInsensitive) == 0)
            values.append(identifier.right.toString());
    }
    return values;
}

void RemoteSearchRequest::takeOutIdentifiers(const QString& kind)
{
    // Removes every identifier of the kind, not just the first; the others keep their order.
    identifiers.removeIf([&kind](const Pair& identifier) {
        return identifier.left.toString().compare(kind, Qt::CaseInsensitive) == 0;
    });
}

QString remoteSearchAdapterName(RemoteSearchAdapter adapter)
{
    using A = RemoteSearchAdapter;
    // Without a default case a compiler can warn when a new adapter has no name here; a value
    // outside the enumeration gets the empty string below.
    switch (adapter) {
    case A::listItemsByGoogleBooks: return QStringLiteral("listItemsByGoogleBooks");
    case A::listItemsByiTunes: return QStringLiteral("listItemsByiTunes");
    case A::listItemsByAmazon: return QStringLiteral("listItemsByAmazon");
    case A::listItemsByOpenLibrary: return QStringLiteral("listItemsByOpenLibrary");
    case A::listItemsByGoodReads: return QStringLiteral("listItemsByGoodReads");
    case A::listItemsByLibraryThing: return QStringLiteral("listItemsByLibraryThing");
    case A::listItemsByWorldCat: return QStringLiteral("listItemsByWorldCat");
    case A::listItemsByDOI: return QStringLiteral("listItemsByDOI");
    case A::listItemsBySpringer: return QStringLiteral("listItemsBySpringer");
    case A::listItemsByIEEEXPlore: return QStringLiteral("listItemsByIEEEXPlore");
    case A::listItemsByMarvel: return QStringLiteral("listItemsByMarvel");
    case A::searchMetaByComicVine: return QStringLiteral("searchMetaByComicVine");
    case A::searchCoverByGoogleBooks: return QStringLiteral("searchCoverByGoogleBooks");
    case A::searchCoverByiTunes: return QStringLiteral("searchCoverByiTunes");
    case A::searchCoverByAmazon: return QStringLiteral("searchCoverByAmazon");
    case A::searchCoverByLibraryThing: return QStringLiteral("searchCoverByLibraryThing");
    case A::searchImageByOpenLibrary: return QStringLiteral("searchImageByOpenLibrary");
    case A::searchImageByGoodReads: return QStringLiteral("searchImageByGoodReads");
    case A::searchImageByMarvel: return QStringLiteral("searchImageByMarvel");
    case A::searchImageByComicVine: return QStringLiteral("searchImageByComicVine");
    case A::searchImageByWikipedia: return QStringLiteral("searchImageByWikipedia");
    }
    return QString();
}

bool remoteSearchUnreachable(qint64 status)
{
    using F = HTTP::Fetcher;
    // Decided before the ranges below, so this status counts as reached whatever its number is.
    if (status == ZNTWebServicesCoreLib::ZNTMDSessionBase::kStatusNotAResultPage)
        return false;
    // A server error counts as not reached: 503 gives true, while 200 and 404 fall through and
    // give false.
    if (status >= 500)
        return true;
    // Of the negative statuses, a cancelled request and a bad argument are excepted, as neither
    // says anything about the service.
    return status < 0 && status != F::kStatusCancelled && status != ZNTWebServicesCoreLib::ZNTMDSessionBase::kStatusBadArgument;
}

