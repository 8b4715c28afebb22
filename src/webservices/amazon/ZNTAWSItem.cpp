/*
 * Reads one product record from an "Item" element and answers questions about it. The constructor
 * passes the element to p_parseXml, which gives its first child to the base class, and
 * p_parseXmlNotTextNode sends the structured elements to the pp_ readers. These fill two kinds of
 * state: the flat key store inherited from the base class, and separate lists for links, pictures,
 * languages and authors, where one key could not hold several values. The accessors look up a key
 * or a list each time and cache nothing. Only image() and cover() go to the network, using URLs
 * collected during the reading.
 */
#include "webservices/amazon/ZNTAWSItem.h"

#include "webservices/core/ZNTWebServiceUtilities.h"
#include "webservices/servicexml/ServiceXml.h"

#include <QRegularExpression>
#include <cmath>

using ServiceXml::isElementNamed;
using ServiceXml::leadingText;
using ServiceXml::startsWithText;
using ZNTMetadataLib::XmlNodeRef;

namespace ZNTAWSLib {

namespace {

// Keys used in more than one place, so that writer and reader cannot drift apart. kSummaryKey is
// made up by pp_parseReviews rather than taken from an element's name, and kUrlKey lives in each
// picture's own properties, not in the record's store.
const QLatin1String kAsinKey("ASIN");
const QLatin1String kAuthorKey("Author");
const QLatin1String kSummaryKey("summary");
const QLatin1String kUrlKey("URL");

// Digits after the decimal point of a currency's amounts (ISO 4217) where
// they are not two; the service's "Amount" counts in these minor units.
struct CurrencyExponent {
    const char* code;
    int digits;
};
// Only the exceptions are listed. A currency that is missing here is treated as having two digits,
// so a new row is needed only for another count.
constexpr CurrencyExponent kCurrencyExponents[] = {
    {"BIF", 0}, {"CLP", 0}, {"DJF", 0}, {"GNF", 0}, {"ISK", 0}, {"JPY", 0}, {"KMF", 0}, {"KRW", 0}, {"PYG", 0},
    {"RWF", 0}, {"UGX", 0}, {"UYI", 0}, {"VND", 0}, {"VUV", 0}, {"XAF", 0}, {"XOF", 0}, {"XPF", 0},
    {"BHD", 3}, {"IQD", 3}, {"JOD", 3}, {"KWD", 3}, {"LYD", 3}, {"OMR", 3}, {"TND", 3},
};

// Searches the table in order, ignoring letter case, so "jpy" and "JPY" both give 0.
int minorUnitDigits(const QString& currency)
{
    for (const CurrencyExponent& row : kCurrencyExponents) {
        if (currency.compare(QLatin1String(row.code), Qt::CaseInsensitive) == 0)
            return row.digits;
    }
    // Reached by "USD" or "EUR", and also by an empty currency when the record has no
    // "CurrencyCode".
    return 2;
}

// Whether a word of a formatted price is an amount ("12,34", "-3", ".5")
// rather than a currency word ("EUR", "US$").
bool isAmountWord(const QString& word)
{
    // Only the start of the word is tested: an optional sign, an optional separator, then one
    // digit. "12,34" matches at its "1", while "EUR" and "$12.34" do not match.
    static const QRegularExpression amount(QStringLiteral("^[-+]?[.,]?[0-9]"));
    return amount.match(word).hasMatch();
}

} // namespace

ZNTAWSItem::ZNTAWSItem(const JsonItem&)
{
}

ZNTAWSItem::ZNTAWSItem(const XmlNodeRef& element)
{
    // While this constructor runs, virtual calls from the base class also end in this class's
    // overrides. A subclass that overrides the parse methods does not have them called from here.
    ZNTAWSItem::p_parseXml(element);
}

// ---- reading ----------------------------------------------------------------

void ZNTAWSItem::p_parseXml(const XmlNodeRef& node)
{
    // The name is tested before the node's children are touched, and the emptiness test protects
    // first() below, which must not be called on an empty list.
    if (!isElementNamed(node, QLatin1String("Item")) || node->children().isEmpty())
        return;
    ZNTWSObject::p_parseXml(node->children().first());
}

// Picks the reader by element name, ignoring letter case. An element that matches no branch is
// dropped here together with its content.
void ZNTAWSItem::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    if (!node->isElement())
        return;
    const QString name = node->name();
    const auto is = [&name](const char* wanted) { return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0; };
    if (is("ItemLinks"))
        pp_parseLinks(node);
    else if (is("ItemAttributes"))
        pp_parseAttributes(node);
    else if (is("EditorialReviews"))
        pp_parseReviews(node);
    else if (is("SmallImage"))
        pp_parseImage(node, qint64(ZNTWebServiceUtilities::imageSizes::small));
    else if (is("MediumImage"))
        pp_parseImage(node, qint64(ZNTWebServiceUtilities::imageSizes::medium));
    else if (is("LargeImage"))
        pp_parseImage(node, qint64(ZNTWebServiceUtilities::imageSizes::large));
}

void ZNTAWSItem::pp_parseLinks(const XmlNodeRef& links)
{
    for (const XmlNodeRef& link : links->children()) {
        if (!isElementNamed(link, QLatin1String("ItemLink")))
            continue;
        // Declared inside the loop so that a link without a "Description" does not inherit the
        // label of the link before it.
        QString description;
        QString url;
        for (const XmlNodeRef& child : link->children()) {
            if (isElementNamed(child, QLatin1String("Description")))
                description = leadingText(child);
            else if (isElementNamed(child, QLatin1String("URL")))
                url = leadingText(child);
            // After every child from the URL on: the service writes the
            // description first, so each link comes once, labelled.
            if (!url.isEmpty()) {
                auto reference = std::make_shared<ZNTCoreLib::ZNTDataReference>(url);
                reference->setLabel(description);
                mmLinks.append(std::move(reference));
            }
        }
    }
}

void ZNTAWSItem::pp_parseAttributes(const XmlNodeRef& attributes)
{
    // "Languages" and "ListPrice" are containers with readers of their own, so they are tested
    // before the general case. Any other child is kept only if it starts with text; nested
    // structures are passed over.
    for (const XmlNodeRef& child : attributes->children()) {
        if (isElementNamed(child, QLatin1String("Languages")))
            pp_parseLanguages(child);
        else if (isElementNamed(child, QLatin1String("ListPrice")))
            pp_parsePrice(child);
        else if (child->isElement() && startsWithText(child)) {
            const QString text = leadingText(child);
            // The store keeps one value per name, so repeated authors would be lost without the
            // list below. With "Ann" and then "Bob", the key "Author" ends as "Bob" while
            // mmAuthors holds both in order. Unlike the languages, repeated authors are not
            // filtered out.
            setValueForKey(child->name(), text);
            if (child->name().compare(kAuthorKey, Qt::CaseInsensitive) == 0)
                mmAuthors.append(text);
        }
    }
}

void ZNTAWSItem::pp_parseLanguages(const XmlNodeRef& languages)
{
    for (const XmlNodeRef& language : languages->children()) {
        if (!isElementNamed(language, QLatin1String("Language")))
            continue;
        const XmlNodeRef name = ServiceXml::firstChildNamed(language, QLatin1String("Name"));
        if (!name)
            continue;
        const QString text = leadingText(name);
        // The same language can be listed several times in different roles. The first spelling
        // stays, and a later "english" after "English" is not added.
        if (!mmLanguages.contains(text, Qt::CaseInsensitive))
            mmLanguages.append(text);
    }
}

// The parts go into the record's own store without a prefix, which is where price(),
// priceCurrency() and priceFormatted() look for them.
void ZNTAWSItem::pp_parsePrice(const XmlNodeRef& price)
{
    for (const XmlNodeRef& child : price->children()) {
        if (child->isElement() && startsWithText(child))
            setValueForKey(child->name(), leadingText(child));
    }
}

void ZNTAWSItem::pp_parseImage(const XmlNodeRef& image, qint64 size)
{
    Dictionary properties = Dictionary::create();
    for (const XmlNodeRef& child : image->children()) {
        if (isElementNamed(child, QLatin1String("URL")))
            properties.setValue(kUrlKey, leadingText(child));
        else if (isElementNamed(child, QLatin1String("Width")) || isElementNamed(child, QLatin1String("Height")))
            properties.setValue(child->name(),
                                QString(leadingText(child) + QLatin1Char(' ') + ServiceXml::attributeText(child, QLatin1String("Units"))));
    }
    // The entry is added even when no "URL" was found. hasImages() therefore says that a picture
    // element was read, and callers still have to check the URL for being empty.
    mmImages.append(Image{size, properties});
}

void ZNTAWSItem::pp_parseReviews(const XmlNodeRef& reviews)
{
    QStringList lines;
    for (const XmlNodeRef& review : reviews->children()) {
        if (!isElementNamed(review, QLatin1String("EditorialReview")))
            continue;
        QString source;
        QString content;
        for (const XmlNodeRef& child : review->children()) {
            if (isElementNamed(child, QLatin1String("Source")))
                source = leadingText(child);
            else if (isElementNamed(child, QLatin1String("Content")))
                content = leadingText(child);
        }
        // Two entries go in per review even if one is empty, so sources and contents keep
        // alternating. Source "Product Description" with content "A novel." becomes the lines
        // "PRODUCT DESCRIPTION" and "A novel.".
        lines << source.toUpper() << content;
    }
    setValueForKey(kSummaryKey, lines.join(QLatin1Char('\n')));
}

// ---- accessors ----------------------------------------------------------------

QString ZNTAWSItem::uid() const
{
    return textForKey(kAsinKey);
}

QString ZNTAWSItem::title() const
{
    return textForKey(QStringLiteral("Title"));
}

bool ZNTAWSItem::exists() const
{
    // Goes through the virtual uid(), so a subclass with another kind of identifier gets a fitting
    // answer without overriding this method.
    return !uid().isEmpty();
}

QString ZNTAWSItem::detailPage() const
{
    return textForKey(QStringLiteral("DetailPageURL"));
}

QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>>& ZNTAWSItem::availableLinks()
{
    return mmLinks;
}

bool ZNTAWSItem::hasImages() const
{
    return !mmImages.isEmpty();
}

QImage ZNTAWSItem::image(qint64 size) const
{
    const QString url = imageUrl(size);
    // Without a URL no request is made and the result is a null image.
    return url.isEmpty() ? QImage() : ZNTWebServiceUtilities::imageFromUrl(url, kPictureTimeout);
}

QString ZNTAWSItem::imageUrl(qint64 size) const
{
    if (!hasImages())
        return QString();
    // The first entry of the size decides. If its URL is empty, a later entry of the same size is
    // not consulted.
    for (const Image& picture : mmImages) {
        if (picture.size == size)
            return textOf(picture.properties.value(kUrlKey));
    }
    return QString();
}

QList<Pair> ZNTAWSItem::identifiers() const
{
    // The "ASIN" pair is added without a test, so the list has at least one entry even when uid()
    // is empty.
    QList<Pair> out{Pair(QString(kAsinKey), uid())};
    for (const char* key : {"EISBN", "ISBN", "EAN", "SKU", "UPC"}) {
        const QString value = textForKey(QLatin1String(key));
        if (!value.isEmpty())
            out.append(Pair(QString::fromLatin1(key), value));
    }
    return out;
}

QString ZNTAWSItem::category() const
{
    return textForKey(QStringLiteral("Genre"));
}

QString ZNTAWSItem::audience() const
{
    return textForKey(QStringLiteral("AudienceRating"));
}

QString ZNTAWSItem::author() const
{
    return textForKey(kAuthorKey);
}

QStringList ZNTAWSItem::authors() const
{
    if (!mmAuthors.isEmpty())
        return mmAuthors;
    // mmAuthors is filled only while reading XML. A record built from a dictionary has its author
    // just under the key, and gets a list of one from here.
    const QString single = author();
    return single.isEmpty() ? QStringList() : QStringList{single};
}

std::optional<ZNTEBookLib::PublicationDate> ZNTAWSItem::publicationDate() const
{
    return dateStringToDate(textForKey(QStringLiteral("PublicationDate")));
}

QString ZNTAWSItem::publisher() const
{
    return textForKey(QStringLiteral("Publisher"));
}

QStringList& ZNTAWSItem::languages()
{
    return mmLanguages;
}

qint64 ZNTAWSItem::numberOfPages() const
{
    return integerForKey(QStringLiteral("NumberOfPages"));
}

QString ZNTAWSItem::summary() const
{
    return textForKey(kSummaryKey);
}

QImage ZNTAWSItem::cover(const std::function<bool()>& stopCheck) const
{
    if (!hasImages())
        return QImage();
    QString url;
    // Falls back on a missing URL, not on a failed download: if the large picture has a URL that
    // yields nothing, the medium one is not tried. When no size has a URL, the last pass leaves
    // url empty.
    for (const auto size : {ZNTWebServiceUtilities::imageSizes::large, ZNTWebServiceUtilities::imageSizes::medium,
                            ZNTWebServiceUtilities::imageSizes::small}) {
        url = imageUrl(qint64(size));
        if (!url.isEmpty())
            break;
    }
    return url.isEmpty() ? QImage() : ZNTWebServiceUtilities::imageFromUrl(url, kPictureTimeout, stopCheck);
}

QString ZNTAWSItem::type() const
{
    return textForKey(QStringLiteral("Binding"));
}

bool ZNTAWSItem::adultsOnly() const
{
    return booleanForKey(QStringLiteral("IsAdultProduct"));
}

QString ZNTAWSItem::priceFormatted() const
{
    // Splitting and joining use the same single blank, so text that is not swapped comes back
    // unchanged. An empty text splits into one empty word and returns as "".
    QStringList words = textForKey(QStringLiteral("FormattedPrice")).split(QLatin1Char(' '));
    if (words.size() == 2 && !isAmountWord(words.first()))
        words.swapItemsAt(0, 1);
    return words.join(QLatin1Char(' '));
}

double ZNTAWSItem::price() const
{
    const double amount = doubleForKey(QStringLiteral("Amount"));
    // Divides by ten to the number of minor digits: 2500 BHD is 2500 / 1000 = 2.5, and 5000 KRW is
    // 5000 / 1 = 5000. Without a currency code the divisor is 100.
    return amount / std::pow(10.0, minorUnitDigits(priceCurrency()));
}

QString ZNTAWSItem::priceCurrency() const
{
    return textForKey(QStringLiteral("CurrencyCode"));
}

// ---- description and equality ---------------------------------------------------

QString ZNTAWSItem::objectDescription() const
{
    QStringList lines;
    // Only the stored values depend on this test; the links section below is written for every
    // record.
    if (isValid()) {
        for (const Dictionary::Entry& entry : mStorage) {
            const QString key = entry.first.toString();
            if (key.compare(QLatin1String("DetailPageURL"), Qt::CaseInsensitive) == 0)
                lines.append(QStringLiteral("Detail Page: ") + textOf(entry.second));
            else
                lines.append(key + QStringLiteral(": ") + textOf(entry.second));
        }
    }
    const QString rule(24, QLatin1Char('='));
    lines << rule << QStringLiteral("Links") << rule;
    for (const auto& link : mmLinks)
        lines.append(link->label() + QLatin1Char('=') + link->toString());
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> ZNTAWSItem::p_identity() const
{
    // Folding the case here is what makes "b00x" and "B00X" the same record. A value is returned
    // even for an empty uid(), so records of one class without an identifier share the identity
    // "".
    return uid().toCaseFolded();
}

} // namespace ZNTAWSLib
