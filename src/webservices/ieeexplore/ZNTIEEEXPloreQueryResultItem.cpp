/*
 * Presents one article of a search answer as a record, whether the answer came as JSON or as XML.
 * The XML handlers rebuild authors and index terms in the nested form the JSON answer has, so the
 * reading methods deal with a single shape. Those methods work from the stored properties at each
 * call and keep no results. Missing or oddly typed lists read as empty ones.
 */
#include "webservices/ieeexplore/ZNTIEEEXPloreQueryResultItem.h"

#include "webservices/servicexml/ServiceXml.h"

#include <algorithm>
#include <limits>
#include <vector>

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTIEEEXPloreLib {

namespace {

// "authors" is the key at two levels, a dictionary and the list inside it; "terms" is the key of
// the list within each group of index terms.
const QString kAuthors = QStringLiteral("authors");
const QString kIndexTerms = QStringLiteral("index_terms");
const QString kTerms = QStringLiteral("terms");
const QString kAuthorOrder = QStringLiteral("author_order");

// The names accepted here become keys under "index_terms", so they must match the group names that
// the keyword methods ask for.
bool isTermGroup(const XmlNodeRef& node)
{
    for (const QLatin1String group : {QLatin1String("ieee_terms"), QLatin1String("author_terms"), QLatin1String("controlledterms"),
                                      QLatin1String("uncontrolledterms")}) {
        if (ServiceXml::isElementNamed(node, group))
            return true;
    }
    return false;
}

// One "author" element as the JSON answer writes an author: each child
// element with text under its name.
Dictionary authorOfElement(const XmlNodeRef& author)
{
    // A child without text leaves no key at all, so reading that field later is the same as
    // reading one the answer did not have.
    Dictionary fields = Dictionary::create();
    for (const XmlNodeRef& child : author->children()) {
        if (child->isElement() && ServiceXml::startsWithText(child))
            fields.setValue(child->name(), ServiceXml::leadingText(child));
    }
    return fields;
}

// The place an author's order gives it; those without a usable order
// (absent, not a number, below 1) go after every numbered one.
qint64 placeOf(const Dictionary& author)
{
    // Orders 2, none and 1 give the places 2, the largest qint64 and 1.
    const qint64 order = ZNTWebServicesCoreLib::ZNTWSObject::integerOf(author.value(kAuthorOrder));
    return order >= 1 ? order : std::numeric_limits<qint64>::max();
}

} // namespace

ZNTIEEEXPloreQueryResultItem::ZNTIEEEXPloreQueryResultItem(const Dictionary& data)
    : ZNTWSObject(data)
{
}

ZNTIEEEXPloreQueryResultItem::ZNTIEEEXPloreQueryResultItem(const JsonItem& item)
    : ZNTWSObject(item)
{
}

// A node that is not an "article" element, or has no children, adds no fields to the record.
ZNTIEEEXPloreQueryResultItem::ZNTIEEEXPloreQueryResultItem(const XmlNodeRef& node)
{
    // The walk runs here, where it reaches this class's own handlers.
    if (ServiceXml::isElementNamed(node, QLatin1String("article")) && node->firstChild())
        p_parseXml(node->firstChild());
}

// Takes the two elements whose content is nested and stores each as one property; for other
// elements it does nothing.
void ZNTIEEEXPloreQueryResultItem::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    if (ServiceXml::isElementNamed(node, QLatin1String("authors"))) {
        QVariantList authors;
        for (const XmlNodeRef& child : node->children()) {
            if (ServiceXml::isElementNamed(child, QLatin1String("author")))
                authors.append(authorOfElement(child).toVariant());
        }
        // The list is wrapped in a second dictionary because pp_getOrderedListOfAuthors() looks
        // for "authors" inside "authors". One author with a full_name is stored as {"authors":
        // [{"full_name": ...}]} under the key "authors".
        Dictionary wrapper = Dictionary::create();
        wrapper.setValue(kAuthors, authors);
        setValueForKey(kAuthors, wrapper.toVariant());
    } else if (ServiceXml::isElementNamed(node, QLatin1String("index_terms"))) {
        Dictionary groups = Dictionary::create();
        for (const XmlNodeRef& child : node->children()) {
            if (!isTermGroup(child))
                continue;
            Dictionary group = Dictionary::create();
            QVariantList terms;
            // Copied one by one into a QVariantList: a QStringList put in a variant has another
            // type id, and pp_getListOfTerms() would take it for no list.
            for (const QString& term : pp_parseTerms(child))
                terms.append(term);
            group.setValue(kTerms, terms);
            groups.setValue(child->name(), group.toVariant());
        }
        // Each group sits under its element name, as in "ieee_terms": {"terms": [...]}. With no
        // known group an empty dictionary is stored, which reads as no keywords.
        setValueForKey(kIndexTerms, groups.toVariant());
    }
}

QStringList ZNTIEEEXPloreQueryResultItem::pp_parseTerms(const XmlNodeRef& group)
{
    QStringList terms;
    for (const XmlNodeRef& child : group->children()) {
        // An empty term says nothing; the terms after it still count.
        if (ServiceXml::isElementNamed(child, QLatin1String("term")) && ServiceXml::startsWithText(child))
            terms.append(ServiceXml::leadingText(child));
    }
    return terms;
}

bool ZNTIEEEXPloreQueryResultItem::isValid() const
{
    return !uid().isEmpty();
}

std::optional<QString> ZNTIEEEXPloreQueryResultItem::p_identity() const
{
    // Case is folded, so two records whose uids differ only in letter case have the same identity.
    return uid().toCaseFolded();
}

QString ZNTIEEEXPloreQueryResultItem::accessType() const
{
    const QString access = textForKey(QStringLiteral("accessType"));
    // The property may be stored under either spelling; "accessType" wins when both have text.
    return access.isEmpty() ? textForKey(QStringLiteral("access_type")) : access;
}

QStringList ZNTIEEEXPloreQueryResultItem::pp_getListOfTerms(const QString& group) const
{
    QStringList terms;
    const Dictionary groups = Dictionary::fromVariant(valueForKey(kIndexTerms));
    // Each level may be missing, so the null test comes before the lookup and a missing level
    // leads to the empty list.
    const Dictionary named = groups.isNull() ? Dictionary() : Dictionary::fromVariant(groups.value(group));
    if (named.isNull())
        return terms;
    const QVariant list = named.value(kTerms);
    // The exact type is required; a single text stored in place of a list counts as no terms.
    if (list.metaType().id() != QMetaType::QVariantList)
        return terms;
    for (const QVariant& term : list.toList())
        terms.append(textOf(term));
    return terms;
}

QStringList ZNTIEEEXPloreQueryResultItem::ieeeKeywords() const
{
    return pp_getListOfTerms(QStringLiteral("ieee_terms"));
}

QStringList ZNTIEEEXPloreQueryResultItem::keywords() const
{
    // Author terms come first, then the IEEE ones. Duplicates are kept, so a term in both groups
    // appears twice. The controlled and uncontrolled groups are stored but not included.
    return pp_getListOfTerms(QStringLiteral("author_terms")) + ieeeKeywords();
}

// Pairs each author with its place, sorts by place and then drops the places. Authors with orders
// 2, none and 1 come out as third, first, second.
QList<Dictionary> ZNTIEEEXPloreQueryResultItem::pp_getOrderedListOfAuthors() const
{
    QList<Dictionary> authors;
    const QVariant list = valueForKeyDictionary(kAuthors, kAuthors);
    if (list.metaType().id() != QMetaType::QVariantList)
        return authors;
    std::vector<std::pair<qint64, Dictionary>> placed;
    for (const QVariant& entry : list.toList()) {
        const Dictionary author = Dictionary::fromVariant(entry);
        // Entries that are not dictionaries are left out. The place is worked out once per author
        // here, so the sort compares plain numbers.
        if (!author.isNull())
            placed.emplace_back(placeOf(author), author);
    }
    // Stable: authors of one order, or of none, keep the answer's order,
    // so none is lost or written twice whatever the orders say.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    authors.reserve(qsizetype(placed.size()));
    // Bound by plain reference so that the move takes effect; with a const reference it would
    // copy. The entries of placed are not read again.
    for (auto& [place, author] : placed)
        authors.append(std::move(author));
    return authors;
}

QStringList ZNTIEEEXPloreQueryResultItem::authors() const
{
    QStringList names;
    for (const Dictionary& author : pp_getOrderedListOfAuthors()) {
        // An author without a full name is skipped, so this list can be shorter than the ordered
        // list it is made from.
        const QString name = textOf(author.value(QStringLiteral("full_name")));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QList<Pair> ZNTIEEEXPloreQueryResultItem::identifiers() const
{
    QList<Pair> out;
    // A record without a uid lists no identifiers, even when it has a DOI, an ISSN or an ISBN.
    if (!isValid())
        return out;
    out << Pair(QStringLiteral("ieee_id"), uid()) << Pair(QStringLiteral("DOI"), doi());
    for (const QString& name : {QStringLiteral("issn"), QStringLiteral("isbn")}) {
        const QString value = textForKey(name);
        if (!value.isEmpty())
            out.append(Pair(name, value));
    }
    return out;
}

ieeeContentsTypes ZNTIEEEXPloreQueryResultItem::type() const
{
    // The first word found decides: "Early Access Articles" of a journal is
    // early access, and "eBooks" holds "books".
    static const std::pair<QLatin1String, ieeeContentsTypes> kWords[] = {
        {QLatin1String("journals"), ieeeContentsTypes::Journals},
        {QLatin1String("conferences"), ieeeContentsTypes::Conferences},
        {QLatin1String("standards"), ieeeContentsTypes::Standards},
        {QLatin1String("early"), ieeeContentsTypes::EarlyAccess},
        {QLatin1String("books"), ieeeContentsTypes::Books},
        {QLatin1String("courses"), ieeeContentsTypes::Courses},
    };
    const QString kind = typeAsString();
    // The order of the table matters when a text holds several of the words: "Conferences and
    // Journals" is Journals. A text with none of them, the empty one included, is Other.
    for (const auto& [word, type] : kWords) {
        if (kind.contains(word, Qt::CaseInsensitive))
            return type;
    }
    return ieeeContentsTypes::Other;
}

// Prefers a phrase that names the conference or standard, then falls back to the HTML address, the
// PDF address and last the general one, which may be empty.
QString ZNTIEEEXPloreQueryResultItem::source() const
{
    QString text;
    const ieeeContentsTypes kind = type();
    // The location is what makes the phrase: "Paris" with the dates "12-14 Sept. 2014" gives
    // "Conference Paris, 12-14 Sept. 2014", while dates without a location are not used and the
    // addresses are tried instead.
    if (kind == ieeeContentsTypes::Conferences && !conferenceLocation().isEmpty()) {
        text = QStringLiteral("Conference ") + conferenceLocation();
        if (const QString dates = conferenceDate(); !dates.isEmpty())
            text += QStringLiteral(", ") + dates;
    } else if (kind == ieeeContentsTypes::Standards && !standardNumber().isEmpty()) {
        // The status is optional: number "1234" with status "Active" gives "Standard 1234
        // (Active)", and without a status just "Standard 1234".
        text = QStringLiteral("Standard ") + standardNumber();
        if (const QString status = standardStatus(); !status.isEmpty())
            text += QStringLiteral(" (") + status + QLatin1Char(')');
    }
    if (!text.isEmpty())
        return text;
    if (const QString html = htmlUrl(); !html.isEmpty())
        return html;
    if (const QString pdf = pdfUrl(); !pdf.isEmpty())
        return pdf;
    return url();
}

std::optional<ZNTEBookLib::PublicationDate> ZNTIEEEXPloreQueryResultItem::pubblicationDate() const
{
    // Parsed anew at each call from the raw text, and none when that text holds no year;
    // objectDescription() prints the raw text, so an unreadable date still shows there.
    return ieeeDateToDate(rawPubblicationDate());
}

QString ZNTIEEEXPloreQueryResultItem::objectDescription() const
{
    // The type line shows the service's own text in capitals, not the value type() derives from
    // it, so kinds that map to Other stay distinguishable.
    QStringList lines{
        QStringLiteral("Title:") + title(),
        QStringLiteral("UID:") + uid(),
        QStringLiteral("Rank:") + QString::number(rank()),
        QStringLiteral("Type:") + typeAsString().toUpper(),
        QStringLiteral("Access:") + accessType().toUpper(),
        QStringLiteral("Authors:") + authors().join(QStringLiteral(", ")),
        QStringLiteral("Date:") + rawPubblicationDate(),
        QStringLiteral("Publisher:") + publisher(),
        QStringLiteral("Collection:") + ownerCollection(),
        QStringLiteral("Collection UID:") + ownerCollectionUID(),
        QStringLiteral("Issue:") + QString::number(issue()),
        QStringLiteral("Volume:") + volume(),
        QStringLiteral("Pages:") + QString::number(pageStart()) + QStringLiteral(" - ") + QString::number(pageEnd()),
    };
    // One line for each pair, so a record without a uid adds none here.
    for (const Pair& id : identifiers())
        lines.append(id.left.toString() + QLatin1Char(':') + id.right.toString());
    lines << QStringLiteral("URL:") + url() << QStringLiteral("Source:") + source()
          << QStringLiteral("Keywords:") + keywords().join(QStringLiteral(", "))
          << QStringLiteral("Citations in Papers:") + QString::number(countOfCitationsInPapers())
          << QStringLiteral("Citations in Patentes:") + QString::number(countOfCitationsInPatents());
    // The block is left out when there is no abstract. The closing rule is 33 characters wide to
    // match the heading, which is 11 signs, the 11 letters of the word and 11 signs.
    if (const QString abstract = synopsis(); !abstract.isEmpty())
        lines << QStringLiteral("===========DESCRIPTION===========") << abstract << QString(33, QLatin1Char('='));
    return lines.join(QLatin1Char('\n'));
}

} // namespace ZNTIEEEXPloreLib
