#pragma once
// JsonScanner: the quick way JsonItem::parse reads a JSON text, in one pass
// over the bytes: strings are checked (UTF-8, escapes, surrogate pairs) and
// decoded as they are found, plain ASCII ones cut straight into texts.
// It reads strict JSON (RFC 8259) only and leaves to the full parser what
// it does not read: anything that is not JSON (whose error that parser
// reports), nesting past the depth limit, and the numbers that parser
// refuses by their form whatever their value (an integer part of more than
// kMaxIntegerDigits digits; an exponent past kMaxExponent, or of more than
// four digits, which are left to it too), so that every text it reads
// gives the tree the full parser gives. Reads without recursion. Pure:
// any thread.

#include <QByteArrayView>

class JsonTreeBuilder;

class JsonScanner {
public:
    static constexpr qsizetype kMaxIntegerDigits = 300;
    static constexpr int kMaxExponent = 308;

    // Reads bytes as one JSON value into builder; false when it does not
    // (the builder is then left part-built, to be dropped).
    [[nodiscard]] static bool read(QByteArrayView bytes, JsonTreeBuilder& builder);
};
