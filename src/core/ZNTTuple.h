#pragma once
// ZNTTuple: a fixed, ordered list of variants, built from a list or from a
// chain of pairs, read by index and compared element by element. A value
// (copies are independent); the variants inside are shared values (an object
// held by a variant is the same object in every copy). Not a ZNTObject.
// One thread at a time. Reading outside 0..count()-1 throws ZNTException -108.

#include "core/Pair.h"

#include <QMetaType>
#include <QVariant>
#include <QVariantList>

class ZNTTuple {
public:
    ZNTTuple() = default;                               // empty
    explicit ZNTTuple(const QVariantList& elements);    // the elements, in order

    // From a chain of pairs, following right values only: a, (b, (c, d))
    // gives a, b, c, d; a pair standing as a left value stays one element.
    static ZNTTuple fromPair(const Pair& chain);
    // The same from a variant holding a Pair; none (or any non-pair) gives
    // an empty tuple.
    static ZNTTuple fromPair(const QVariant& chain);

    const QVariant& operator[](qint64 index) const;     // throws when out of range
    qint64 count() const { return mmElements.size(); }

    // Longer is greater, whatever the values; equal lengths compare element
    // by element with variantCompare. Gives -1, 0 or 1; none (nullptr) is
    // smaller than any tuple.
    int compare(const ZNTTuple& other) const;
    int compare(const ZNTTuple* other) const;

private:
    QVariantList mmElements; // set by the constructor, never changed afterwards
};

Q_DECLARE_METATYPE(ZNTTuple)
