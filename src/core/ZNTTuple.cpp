/*
 * Flattens pair chains into a list and orders tuples by length first, then by their first
 * differing element. Nothing here changes a tuple once it is built.
 */
#include "core/ZNTTuple.h"

#include "core/Variant.h"
#include "core/ZNTException.h"

ZNTTuple::ZNTTuple(const QVariantList& elements)
    : mmElements(elements)
{
}

ZNTTuple ZNTTuple::fromPair(const Pair& chain)
{
    QVariantList elements;
    Pair current = chain;
    // For a, (b, c) the first turn appends a and steps into (b, c); the second appends b, finds c
    // is no pair, appends it and stops. A chain therefore gives at least two elements.
    for (;;) {
        elements.append(current.left);
        if (!Pair::isPair(current.right)) {
            elements.append(current.right);
            break;
        }
        current = current.right.value<Pair>();
    }
    return ZNTTuple(elements);
}

ZNTTuple ZNTTuple::fromPair(const QVariant& chain)
{
    return Pair::isPair(chain) ? fromPair(chain.value<Pair>()) : ZNTTuple();
}

const QVariant& ZNTTuple::operator[](qint64 index) const
{
    if (index < 0 || index >= mmElements.size())
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("Tuple index %1 is out of range (count %2).")
                                                 .arg(index).arg(mmElements.size()));
    return mmElements.at(index);
}

int ZNTTuple::compare(const ZNTTuple& other) const
{
    // {9} against {1, 2} gives -1 without looking at the values.
    if (mmElements.size() != other.mmElements.size())
        return mmElements.size() > other.mmElements.size() ? 1 : -1;
    for (qsizetype i = 0; i < mmElements.size(); ++i) {
        if (const int c = variantCompare(mmElements.at(i), other.mmElements.at(i)))
            return c;
    }
    return 0;
}

int ZNTTuple::compare(const ZNTTuple* other) const
{
    return other ? compare(*other) : 1;
}
