/*
 * Puts any two QVariants in one order and answers what sort of value a variant holds. A comparison
 * first sorts both values into kinds; different kinds are ordered by kind alone, and equal kinds
 * go to a rule of their own, which for lists and pairs calls the comparison again on their parts.
 * Equality is a comparison that gives 0, so it follows the same rules. No state is kept between
 * calls.
 */
#include "core/Variant.h"

#include "core/Dictionary.h"
#include "core/Pair.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

namespace {

// The order of the enumerators is the sort order between kinds: the number 5 (Number, 2) comes
// before the text "3" (Text, 3), whatever they hold. Moving one reorders mixed lists.
enum class ValueKind { None, Bool, Number, Text, Bytes, Date, List, Pair, Identity, Other };

ValueKind kindOf(const QVariant& v)
{
    if (!v.isValid())
        return ValueKind::None;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return ValueKind::Bool;
    case QMetaType::QString:
    case QMetaType::QChar:
        return ValueKind::Text;
    case QMetaType::QByteArray:
        return ValueKind::Bytes;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return ValueKind::Date;
    // Both list types share a kind, so a QStringList holding "a" equals a QVariantList holding
    // "a".
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return ValueKind::List;
    default:
        break;
    }
    if (variantIsNumber(v))
        return ValueKind::Number;
    if (v.metaType() == QMetaType::fromType<Pair>())
        return ValueKind::Pair;
    if (variantObjectIdentity(v))
        return ValueKind::Identity;
    return ValueKind::Other;
}

template <class T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const QVariant& a, const QVariant& b)
{
    const bool intA = variantIsInteger(a);
    const bool intB = variantIsInteger(b);
    if (intA && intB) {
        // An unsigned value past LLONG_MAX would turn negative in toLongLong, so it is caught
        // first. With a = 2^63 and b = -1, bigA alone is true and the result is 1, with no
        // conversion.
        const bool bigA = a.metaType().id() == QMetaType::ULongLong && a.toULongLong() > quint64(LLONG_MAX);
        const bool bigB = b.metaType().id() == QMetaType::ULongLong && b.toULongLong() > quint64(LLONG_MAX);
        if (bigA || bigB)
            return bigA && bigB ? threeWay(a.toULongLong(), b.toULongLong()) : (bigA ? 1 : -1);
        return threeWay(a.toLongLong(), b.toLongLong());
    }
    // Reached when either side is floating point: the integer 2 and the double 2.0 are equal.
    return threeWay(a.toDouble(), b.toDouble());
}

// A plain date counts as the first moment of its day, so it can be ordered against a date with a
// time and equals one at that moment.
QDateTime asDateTime(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

} // namespace

// A variant holding a null QString is valid, so it is not none.
bool variantIsNone(const QVariant& v)
{
    return !v.isValid();
}

// Bool is left out on purpose of the kinds: true and 1 are of different kinds and never equal.
bool variantIsInteger(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool variantIsNumber(const QVariant& v)
{
    const int id = v.metaType().id();
    return variantIsInteger(v) || id == QMetaType::Double || id == QMetaType::Float;
}

bool variantIsText(const QVariant& v)
{
    return v.metaType().id() == QMetaType::QString;
}

// Stands for the identity of a null object reference held in a variant.
static const char kNullObject = 0;

// The address is for comparing only. Null means the value has no identity, and kindOf then files
// it under Other.
const void* variantObjectIdentity(const QVariant& v)
{
    const QMetaType type = v.metaType();
    if (type == QMetaType::fromType<ZNTObjectRef>()) {
        const void* p = v.value<ZNTObjectRef>().get();
        return p ? p : &kNullObject; // a null reference is still an object value
    }
    if (type == QMetaType::fromType<Dictionary>()) {
        // Dictionaries are handles: identity is the shared storage.
        const void* p = v.value<Dictionary>().identity();
        return p ? p : &kNullObject;
    }
    if (type.flags() & QMetaType::PointerToQObject)
        return v.value<QObject*>();
    return nullptr;
}

int variantCompare(const QVariant& a, const QVariant& b)
{
    const ValueKind ka = kindOf(a);
    const ValueKind kb = kindOf(b);
    if (ka != kb)
        return threeWay(int(ka), int(kb));
    switch (ka) {
    case ValueKind::None:
        return 0;
    case ValueKind::Bool:
        return threeWay(a.toBool(), b.toBool());
    case ValueKind::Number:
        return compareNumbers(a, b);
    case ValueKind::Text: {
        // Case is ignored, so "Abc" equals "ABC"; a hash used beside variantEquals must give both
        // the same value.
        const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
        return threeWay(c, 0);
    }
    case ValueKind::Bytes:
        return threeWay(a.toByteArray().compare(b.toByteArray()), 0);
    case ValueKind::Date:
        return threeWay(asDateTime(a), asDateTime(b));
    case ValueKind::List: {
        const QVariantList la = a.toList();
        const QVariantList lb = b.toList();
        // The first differing element decides, and length only after a common start: [1, 3] comes
        // after [1, 2, 9], but [1, 2] before [1, 2, 9].
        for (qsizetype i = 0; i < la.size() && i < lb.size(); ++i) {
            if (const int c = variantCompare(la.at(i), lb.at(i)))
                return c;
        }
        return threeWay(la.size(), lb.size());
    }
    case ValueKind::Pair: {
        const Pair pa = a.value<Pair>();
        const Pair pb = b.value<Pair>();
        if (const int c = variantCompare(pa.left, pb.left))
            return c;
        return variantCompare(pa.right, pb.right);
    }
    case ValueKind::Identity:
        // Ordered by address, so the order holds within one run of the program and must not be
        // stored.
        return threeWay(quintptr(variantObjectIdentity(a)), quintptr(variantObjectIdentity(b)));
    case ValueKind::Other:
        break;
    }
    // Values of kinds we do not know: same type, then the framework's order.
    if (a.metaType() != b.metaType())
        return threeWay(a.metaType().id(), b.metaType().id());
    // Unordered, the answer for a type without a known order, matches none of the three tests and
    // goes on to the equality test.
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    return a == b ? 0 : threeWay(quintptr(a.constData()), quintptr(b.constData()));
}

bool variantEquals(const QVariant& a, const QVariant& b)
{
    return variantCompare(a, b) == 0;
}
