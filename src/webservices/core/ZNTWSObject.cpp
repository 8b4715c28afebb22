/*
 * Turns a service's reply, JSON or XML, into a property dictionary and reads typed values back out
 * of it. The constructors fill mStorage, from a JSON tree directly or from XML through a walk over
 * sibling elements that hands each one to a handler by its first child. The readers (textOf,
 * integerOf and their like) take whatever type the service sent and answer a neutral value where
 * nothing fits, so callers need no type checks. Equality and the identity key both rest on
 * p_identity(), which gives none in this class.
 */
#include "webservices/core/ZNTWSObject.h"

#include "core/HeldVariant.h"
#include "core/Variant.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

using ZNTMetadataLib::XmlNode;
using ZNTMetadataLib::XmlNodeRef;

namespace ZNTWebServicesCoreLib {

namespace {

bool holdsDictionary(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<Dictionary>();
}

bool holdsList(const QVariant& value)
{
    return value.metaType().id() == QMetaType::QVariantList;
}

// Converting a double outside the range of qint64 is undefined in C++, so the bounds are tested
// before the cast. The limit written here is 2^63, one more than the largest qint64, which a
// double cannot hold exactly; hence ">=". The cast drops the fraction: 2.9 gives 2, -2.9 gives -2.
qint64 saturated(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// The integer a text starts with, after blanks: an optional sign, then
// digits; 0 when there are none. Saturates past 64 bits.
qint64 leadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    quint64 magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const quint64 digit = quint64(text.at(i).unicode() - '0');
        // Tested before multiplying, since the product would wrap silently. With
        // 1844674407370955161 read so far, a 5 still fits (it gives the largest quint64) and a 6
        // does not. The flag stays set, so what later digits do to magnitude no longer matters.
        if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (negative) {
        // The negative side reaches one further than the positive: 9223372036854775808 is a valid
        // magnitude here, but does not fit a qint64 before the sign is applied, so the minimum is
        // returned directly.
        if (overflow || magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
            return std::numeric_limits<qint64>::min();
        return magnitude == quint64(std::numeric_limits<qint64>::max()) + 1 ? std::numeric_limits<qint64>::min()
                                                                              : -qint64(magnitude);
    }
    if (overflow || magnitude > quint64(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    return qint64(magnitude);
}

double leadingNumber(const QString& text)
{
    // Takes the number a text starts with and ignores the rest: "12.5 kg" gives 12.5, ".5" gives
    // 0.5, and "1e" gives 1 because an exponent needs a digit.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[-+]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    // The C locale keeps the point as the decimal sign whatever the user's settings are.
    const double d = QLocale::c().toDouble(match.captured(0).trimmed(), &ok);
    return ok ? d : 0;
}

// Builds a date from numbers by writing it as text for PublicationDate::parse. A month or day of 0
// means not known and is left out: 2005, 3, 0 becomes "2005-03", and year 800 is padded to "0800".
std::optional<ZNTEBookLib::PublicationDate> dateOfParts(qint64 year, qint64 month, qint64 day)
{
    if (year < 1 || year > 9999)
        return std::nullopt;
    QString text = QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
    if (month != 0)
        text += QStringLiteral("-%1").arg(month, 2, 10, QLatin1Char('0'));
    if (day != 0)
        text += QStringLiteral("-%1").arg(day, 2, 10, QLatin1Char('0'));
    // A day without a month must be refused here: 2005, 0, 7 has become "2005-07" above, which
    // would read as July.
    if (month < 0 || month > 99 || day < 0 || day > 99 || (day != 0 && month == 0))
        return std::nullopt;
    return ZNTEBookLib::PublicationDate::parse(text);
}

} // namespace

ZNTWSObject::ZNTWSObject() = default;

ZNTWSObject::ZNTWSObject(const Dictionary& data)
{
    setData(data);
}

ZNTWSObject::ZNTWSObject(const JsonItem& item)
{
    ZNTWebServiceUtilities::addJSONToDictionary(item, mStorage);
}

ZNTWSObject::ZNTWSObject(JsonItem&& item)
{
    // The tree may be taken over only when no other holder can see it; otherwise its content is
    // added to mStorage and the item is left as it was.
    if (!item.isSoleOwner()) {
        ZNTWebServiceUtilities::addJSONToDictionary(item, mStorage);
        return;
    }
    // Both questions come before takeTree(), which empties the item.
    const bool object = item.isObject();
    const bool array = item.isArray();
    QVariant tree = std::move(item).takeTree();
    if (object)
        setData(Dictionary::fromVariant(tree)); // no one else reaches it: as good as a copy
    else if (array)
        mStorage.setValue(QStringLiteral("dataarray"), std::move(tree));
}

ZNTWSObject::ZNTWSObject(const XmlNodeRef& node)
{
    // While this constructor runs, a subclass's overrides are not reached, so the walk started
    // here uses this class's own handlers. A null node leaves the record empty.
    if (node)
        pp_walk(node);
}

void ZNTWSObject::pp_walk(const XmlNodeRef& node)
{
    ZNTWSObject::p_parseXml(node);
}

std::optional<QString> ZNTWSObject::identityKey() const
{
    const std::optional<QString> identity = p_identity();
    if (!identity)
        return std::nullopt;
    // The control character 0x1f keeps the parts from running into each other. With the class name
    // and validity in front, records of different classes never share a key, even when their
    // identity texts are the same.
    const QChar separator(0x1f);
    return classname() + separator + (isValid() ? QLatin1Char('1') : QLatin1Char('0')) + separator + *identity;
}

std::optional<QString> ZNTWSObject::p_identity() const
{
    return std::nullopt;
}

// With an identity, that alone decides and the properties are not compared. An object of another
// type, or a record without an identity, is then unequal; without one here, the base class
// compares.
bool ZNTWSObject::p_checkForEquality(const ZNTCoreLib::ZNTObject& other) const
{
    const std::optional<QString> mine = p_identity();
    if (!mine)
        return ZNTObjectWithProperties::p_checkForEquality(other);
    const auto* record = dynamic_cast<const ZNTWSObject*>(&other);
    return record && record->p_identity() == mine;
}

QString ZNTWSObject::objectDescription() const
{
    if (mStorage.isNull())
        return QString();
    JsonItem description = JsonItem::object();
    for (const Dictionary::Entry& entry : mStorage) {
        const QString name = entry.first.toString();
        // Lists are tested before the empty name is skipped, so a list under an unnamed key is
        // still passed on.
        if (holdsList(entry.second))
            ZNTWebServiceUtilities::addArrayToJSON(entry.first, entry.second.toList(), description);
        else if (name.isEmpty())
            continue;
        else if (holdsDictionary(entry.second))
            description.setValue(name, entry.second);
        else if (const auto child = variantObject<ZNTCoreLib::ZNTObject>(entry.second))
            description.setValue(name, child->objectDescription());
        else
            description.setValue(name, textOf(entry.second));
    }
    return QString::fromUtf8(description.toJson());
}

QVariant ZNTWSObject::valueForKeyDictionary(const QString& key, const QString& inner) const
{
    return p_valueForDict(key, inner);
}

QVariant ZNTWSObject::p_valueForDict(const QString& key, const QString& inner) const
{
    const QVariant value = valueForKey(key);
    if (!holdsDictionary(value))
        return QVariant();
    const Dictionary dictionary = value.value<Dictionary>();
    return dictionary.isNull() ? QVariant() : dictionary.value(inner);
}

QVariantList ZNTWSObject::p_valuesForArrayOfDict(const QString& key, const QString& inner) const
{
    QVariantList out;
    const QVariant value = valueForKey(key);
    if (!holdsList(value))
        return out;
    const QVariantList elements = value.toList();
    for (const QVariant& element : elements) {
        if (!holdsDictionary(element))
            continue;
        const Dictionary dictionary = element.value<Dictionary>();
        const QVariant found = dictionary.isNull() ? QVariant() : dictionary.value(inner);
        // Elements without the inner key are left out, so the result can be shorter than the list
        // and its positions need not match the list's.
        if (found.isValid())
            out.append(found);
    }
    return out;
}

// ---- the XML walk -----------------------------------------------------

XmlNodeRef ZNTWSObject::p_nextSibling(const XmlNodeRef& node)
{
    // Null for a null node, for one without a parent and for the last child.
    const XmlNodeRef parent = node ? node->parent() : nullptr;
    if (!parent)
        return nullptr;
    const QList<XmlNodeRef>& siblings = parent->children();
    const qsizetype at = siblings.indexOf(node);
    return at >= 0 && at + 1 < siblings.size() ? siblings.at(at + 1) : nullptr;
}

void ZNTWSObject::p_parseXml(const XmlNodeRef& node)
{
    const XmlNodeRef parent = node ? node->parent() : nullptr;
    // Starts at node and goes on to the siblings after it; earlier ones are not visited. A node
    // without a parent is walked alone. The list is a copy, so a handler that changes the parent's
    // children does not disturb the loop.
    const QList<XmlNodeRef> siblings = parent ? parent->children() : QList<XmlNodeRef>{node};
    qsizetype at = siblings.indexOf(node);
    for (; at >= 0 && at < siblings.size(); ++at) {
        const XmlNodeRef& current = siblings.at(at);
        // The first child alone decides how an element is read: "<a>x<b/></a>" counts as text and
        // stores "x" under "a".
        const XmlNode* first = current->isElement() && !current->children().isEmpty() ? current->children().first().get() : nullptr;
        // Asked before isText(), because p_parseXmlCDataNode stores only a child that answers
        // isText() as well; in the other order such a child would never get there.
        if (first && first->isCData())
            p_parseXmlCDataNode(current);
        else if (first && first->isText()) {
            if (!current->attributes().isEmpty())
                p_parseXmlTextNodeWithAttributes(current);
            else
                setValueForKey(current->name(), first->text());
        } else {
            p_parseXmlNotTextNode(current);
        }
    }
}

void ZNTWSObject::p_parseXmlCDataNode(const XmlNodeRef& element)
{
    const XmlNodeRef first = element ? element->firstChild() : nullptr;
    if (first && first->isText() && !element->name().isEmpty())
        setValueForKey(element->name(), first->text());
}

// Does nothing here, so what the walk sends leaves no property: elements that hold elements, empty
// elements, and nodes that are no elements, such as blank text between tags. An override has to
// expect all of these.
void ZNTWSObject::p_parseXmlNotTextNode(const XmlNodeRef&)
{
}

// Keeps the text under the element's name, just as for an element without attributes; the
// attributes themselves are not stored.
void ZNTWSObject::p_parseXmlTextNodeWithAttributes(const XmlNodeRef& element)
{
    const XmlNodeRef first = element ? element->firstChild() : nullptr;
    if (first && first->isText())
        setValueForKey(element->name(), first->text());
}

// ---- the readers --------------------------------------------------------

QString ZNTWSObject::textOf(const QVariant& value)
{
    if (const QString* text = HeldVariant::get<QString>(value))
        return *text; // the common case, without a call into Qt
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest form that reads back as the same double: 0.1 gives "0.1" and 5.0 gives "5",
        // but a large value may get an exponent, as "1e+20".
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        break;
    }
    if (variantIsInteger(value))
        return value.toString();
    // Containers and objects have no text of their own and are kept from the general conversion
    // below.
    if (holdsList(value) || holdsDictionary(value) || variantObjectIdentity(value))
        return QString();
    return value.canConvert<QString>() ? value.toString() : QString();
}

qint64 ZNTWSObject::integerOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return saturated(value.toDouble());
    // Handled apart because toLongLong() would turn a value above the qint64 range negative; it is
    // held at the maximum instead.
    case QMetaType::ULongLong:
        return value.toULongLong() > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                   : qint64(value.toULongLong());
    case QMetaType::QString:
        return leadingInteger(value.toString());
    default:
        break;
    }
    return variantIsInteger(value) ? value.toLongLong() : 0;
}

// Only a value stored as ULongLong has the full unsigned range. Everything else passes through
// integerOf, so a text above 9223372036854775807 stops there, and negative numbers become 0.
quint64 ZNTWSObject::unsignedOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::ULongLong)
        return value.toULongLong();
    const qint64 number = integerOf(value);
    return number < 0 ? 0 : quint64(number);
}

double ZNTWSObject::doubleOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    if (variantIsNumber(value))
        return value.toDouble();
    if (value.metaType().id() == QMetaType::QString)
        return leadingNumber(value.toString());
    return 0;
}

bool ZNTWSObject::booleanOf(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::Bool)
        return value.toBool();
    // Only exactly 1 is true; 2 and 0.5 are false. Texts are as strict: "TRUE" and "1" count,
    // "yes" and "1.0" do not.
    if (variantIsNumber(value))
        return value.toDouble() == 1;
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    return false;
}

// A single value becomes a list of one, so callers need not care which form the service sent.
// Nested lists, dictionaries and empty texts are dropped.
QStringList ZNTWSObject::textsOf(const QVariant& value)
{
    QStringList out;
    if (holdsList(value)) {
        const QVariantList elements = value.toList();
        for (const QVariant& element : elements) {
            const QString text = textOf(element);
            if (!text.isEmpty())
                out.append(text);
        }
        return out;
    }
    const QString single = textOf(value);
    if (!single.isEmpty())
        out.append(single);
    return out;
}

// ---- dates --------------------------------------------------------------

std::optional<ZNTEBookLib::PublicationDate> ZNTWSObject::dateStringToDate(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;

    // ISO 8601 calendar dates, with or without a time: their precision is
    // what they write (the undefined-date marker reads as none).
    static const QRegularExpression isoShape(QStringLiteral("^[0-9]{4}-[0-9]{2}(?:-[0-9]{2}(?:[Tt ].*)?)?$"));
    // A text of this shape ends here even if parse() refuses it; the looser readings below are not
    // tried.
    if (isoShape.match(trimmed).hasMatch())
        return ZNTEBookLib::PublicationDate::parse(trimmed);
    const QDateTime rfc2822 = QDateTime::fromString(trimmed, Qt::RFC2822Date);
    // The date is taken as written in the text's own offset, without a change to local time that
    // could move it by a day.
    if (rfc2822.isValid())
        return ZNTEBookLib::PublicationDate::fromDate(rfc2822.date());
    const QDateTime iso = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (iso.isValid())
        return ZNTEBookLib::PublicationDate::fromDate(iso.date());

    // What is left is read piece by piece from the first word: "2005-3-7" gives 2005-03-07, "2005
    // edition" gives 2005.
    const QString word = trimmed.section(QLatin1Char(' '), 0, 0);
    if (word.contains(QLatin1Char('-'))) {
        const QStringList pieces = word.split(QLatin1Char('-'));
        const qint64 year = leadingInteger(pieces.value(0));
        const qint64 month = pieces.size() > 1 ? leadingInteger(pieces.value(1)) : 0;
        // An unreadable day counts as not known, so "2005-03-x" still gives 2005-03. A span such
        // as "2005-2006" gives none, since dateOfParts refuses 2006 as a month.
        const qint64 day = pieces.size() > 2 ? leadingInteger(pieces.value(2)) : 0;
        if (pieces.value(0).isEmpty() || (pieces.size() > 1 && month == 0))
            return std::nullopt; // "-500", "2005-x": no year and month to read
        return dateOfParts(year, month, day);
    }
    const qint64 year = leadingInteger(word);
    return year > 0 ? dateOfParts(year, 0, 0) : std::nullopt;
}

} // namespace ZNTWebServicesCoreLib
