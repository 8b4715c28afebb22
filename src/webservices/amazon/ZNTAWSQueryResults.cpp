/*
 * Reads the answer to an item search or look-up into one page of results, and builds the signed
 * URL of another page of the same search. Plain text values go into the flat store, the "Request"
 * and "OperationRequest" parts are kept there as nested dictionaries, and each "Item" becomes a
 * ZNTAWSItem. Errors set a flag, a code and a message beside them. The accessors only look up what
 * was stored, while p_getPageUrl also needs the session, which is held weakly and may be gone by
 * then.
 */
#include "webservices/amazon/ZNTAWSQueryResults.h"

#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/amazon/ZNTAWSSession.h"
#include "webservices/servicexml/ServiceXml.h"

#include <QUrl>

using ServiceXml::isElementNamed;
using ServiceXml::leadingText;
using ServiceXml::startsWithText;
using ZNTMetadataLib::XmlNodeRef;

namespace ZNTAWSLib {

namespace {

// The first two name the nested dictionaries in the store. kItemPageName serves twice: as a key
// inside "Request" and as the parameter name in the query.
const QLatin1String kRequestKey("Request");
const QLatin1String kOperationRequestKey("OperationRequest");
const QLatin1String kItemPageName("ItemPage");

bool hasName(const QString& name, QLatin1String wanted)
{
    return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

// Stores a child's text under its name, when it starts with text.
void keepText(Dictionary& into, const XmlNodeRef& child)
{
    // A container element does not start with text and is left out, so the dictionary holds plain
    // values only.
    if (child->isElement() && startsWithText(child))
        into.setValue(child->name(), leadingText(child));
}

} // namespace

ZNTAWSQueryResults::ZNTAWSQueryResults(const XmlNodeRef& document, const std::weak_ptr<ZNTAWSSession>& session)
    : mmSessionRef(session)
{
    // A null document leaves the page empty, with no items and no error recorded.
    if (document)
        ZNTAWSQueryResults::p_parseXml(document);
}

void ZNTAWSQueryResults::p_parseXml(const XmlNodeRef& document)
{
    for (const XmlNodeRef& root : document->children()) {
        if (!root->isElement())
            continue;
        // Matched by ending, so both "ErrorResponse" and a name with the operation in front, such
        // as "ItemSearchErrorResponse", count as a failed request.
        if (root->name().endsWith(QLatin1String("ErrorResponse"), Qt::CaseInsensitive)) {
            mmServiceError = true;
            pp_parseError(ServiceXml::firstChildNamed(root, QLatin1String("Error")));
            continue;
        }
        if (!hasName(root->name(), QLatin1String("ItemSearchResponse")) && !hasName(root->name(), QLatin1String("ItemLookupResponse")))
            continue;
        for (const XmlNodeRef& child : root->children()) {
            if (isElementNamed(child, QLatin1String("Items")))
                pp_parseItems(child);
            else if (isElementNamed(child, QLatin1String("OperationRequest")))
                pp_parseOpRequest(child);
            else if (child->isElement() && startsWithText(child))
                setValueForKey(child->name(), leadingText(child)); // "usedQuery" among them
        }
    }
}

// Text children land in the same store as those of the root element, so a later value replaces an
// earlier one of the same name. The items keep the document's order.
void ZNTAWSQueryResults::pp_parseItems(const XmlNodeRef& items)
{
    for (const XmlNodeRef& child : items->children()) {
        if (isElementNamed(child, QLatin1String("Request")))
            pp_parseRequestInfo(child);
        else if (isElementNamed(child, QLatin1String("Item")))
            mmItems.append(std::make_shared<ZNTAWSItem>(child));
        else if (child->isElement() && startsWithText(child))
            setValueForKey(child->name(), leadingText(child));
    }
}

void ZNTAWSQueryResults::pp_parseRequestInfo(const XmlNodeRef& request)
{
    Dictionary entries = Dictionary::create();
    // Only remembered during the loop. Whether the errors count depends on "IsValid", which may
    // come after them in the element.
    XmlNodeRef errors;
    for (const XmlNodeRef& child : request->children()) {
        if (isElementNamed(child, QLatin1String("ItemSearchRequest"))) {
            // The search parameters are lifted to the same level as "IsValid", so currentPage()
            // finds "ItemPage" directly under "Request".
            for (const XmlNodeRef& inner : child->children())
                keepText(entries, inner);
        } else if (isElementNamed(child, QLatin1String("Errors"))) {
            errors = child;
        } else {
            keepText(entries, child);
        }
    }
    // This must come before the test below, because completed() reads "IsValid" back from the
    // stored dictionary.
    if (!entries.isEmpty())
        setValueForKey(QString(kRequestKey), entries.toVariant());
    // Errors beside a request marked valid are not treated as a service failure, so the flag, code
    // and message stay as they were.
    if (errors && !completed()) {
        mmServiceError = true;
        pp_parseError(ServiceXml::firstChildNamed(errors, QLatin1String("Error")));
    }
}

void ZNTAWSQueryResults::pp_parseOpRequest(const XmlNodeRef& operation)
{
    Dictionary entries = Dictionary::create();
    for (const XmlNodeRef& child : operation->children()) {
        // An argument carries its data in attributes, not text: Name="Operation" with
        // Value="ItemSearch" is stored as "Operation": "ItemSearch", which typeOfOperation()
        // reads.
        if (isElementNamed(child, QLatin1String("Argument")))
            entries.setValue(ServiceXml::attributeText(child, QLatin1String("Name")),
                             ServiceXml::attributeText(child, QLatin1String("Value")));
        else
            keepText(entries, child);
    }
    if (!entries.isEmpty())
        setValueForKey(QString(kOperationRequestKey), entries.toVariant());
}

void ZNTAWSQueryResults::pp_parseError(const XmlNodeRef& error)
{
    // Both fields are overwritten together, so they describe the error read last.
    mmErrorCode = leadingText(ServiceXml::firstChildNamed(error, QLatin1String("Code")));
    mmErrorMessage = leadingText(ServiceXml::firstChildNamed(error, QLatin1String("Message")));
}

// ---- what the page answers --------------------------------------------------

qint64 ZNTAWSQueryResults::count() const
{
    return integerForKey(QStringLiteral("TotalResults"));
}

qint64 ZNTAWSQueryResults::currentPage() const
{
    const qint64 page = integerOf(valueForKeyDictionary(kRequestKey, kItemPageName));
    // Pages count from 1, so a 0 from a missing "ItemPage" means the first page.
    return page == 0 ? 1 : page;
}

qint64 ZNTAWSQueryResults::pageCount() const
{
    return integerForKey(QStringLiteral("TotalPages"));
}

bool ZNTAWSQueryResults::completed() const
{
    return booleanOf(valueForKeyDictionary(kRequestKey, QStringLiteral("IsValid")));
}

QString ZNTAWSQueryResults::moreSearchResultsPage() const
{
    return textForKey(QStringLiteral("MoreSearchResultsUrl"));
}

QString ZNTAWSQueryResults::typeOfOperation() const
{
    return textOf(valueForKeyDictionary(kOperationRequestKey, QStringLiteral("Operation")));
}

QStringList ZNTAWSQueryResults::allowedKeysForLimits()
{
    return {QStringLiteral("srlimit="), QStringLiteral("limit="), QStringLiteral("gsrlimit")};
}

QStringList ZNTAWSQueryResults::allowedKeysForOffsets()
{
    return {QStringLiteral("sroffset"), QStringLiteral("gpsoffset")};
}

QString ZNTAWSQueryResults::p_getPageUrl(qint64 page) const
{
    // A page outside 1 to kLastPage gives an empty URL, as do an expired session and a missing
    // query.
    if (page < 1 || page > kLastPage)
        return QString();
    // Holding the locked pointer keeps the session alive until the signing at the end has used it.
    const std::shared_ptr<ZNTAWSSession> session = mmSessionRef.lock();
    const QString query = usedQuery();
    if (!session || query.isEmpty())
        return QString();
    // The kept query's pairs again, with the page asked for; the signing
    // adds a Timestamp of now (the first request's would have aged).
    QList<Pair> pairs;
    // Ensures that exactly one "ItemPage" is sent. The first one is replaced where it stands,
    // repeats are dropped, and one is appended if there was none.
    // "Operation=ItemSearch&ItemPage=2" with page 3 gives Operation=ItemSearch and ItemPage=3.
    bool placed = false;
    for (const QString& entry : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Cuts at the first "=" only, so "a=b=c" gives the name "a" and the value "b=c". An entry
        // without "=" is all name, with an empty value.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? entry : entry.left(equals);
        // The old signature was made over the old parameters and cannot fit the changed page
        // number.
        if (hasName(name, QLatin1String("Timestamp")) || hasName(name, QLatin1String("Signature")))
            continue;
        if (hasName(name, kItemPageName)) {
            if (!placed)
                pairs.append(Pair(name, page));
            placed = true;
            continue;
        }
        const QString value = equals < 0 ? QString() : entry.mid(equals + 1);
        // The kept query is percent-encoded, so the value is decoded before it goes to the
        // signing: "C%2B%2B" becomes "C++". A literal "+" stays a plus and is not turned into a
        // blank.
        pairs.append(Pair(name, QUrl::fromPercentEncoding(value.toLatin1())));
    }
    if (!placed)
        pairs.append(Pair(QString(kItemPageName), page));
    return ZNTAWSSession::signedRequestUrl(session.get(), pairs);
}

} // namespace ZNTAWSLib
