#pragma once
// JsonItem: one JSON value as the rest of the program reads it, in the
// system's own containers: an object is a Dictionary (member order kept,
// names matched without regard to letter case: the first spelling stays,
// the latest value wins), an array a QVariantList, a scalar a QVariant of
// its kind. JSON null inside a container is none (an invalid QVariant), so
// a member holding null is a present key with no value.
//
// Numbers: an integer that fits qint64 is a qint64; one above that but
// within 64 unsigned bits a quint64 (exact); anything larger, and every
// number with a fraction or an exponent, the double nearest to it; one
// past the largest double fails the parse (13).
//
// Reading (parse) takes UTF-8 bytes and:
//  - validates the encoding: invalid bytes or an unpaired surrogate escape
//    fail the parse (12 and 9, the parser's numbers for them), and so does
//    a control character written raw inside a text (10; NUL 11);
//  - reads without recursion, whatever the input, and refuses nesting
//    deeper than kMaxDepth levels;
//  - takes the whole input as one value: anything but white space after
//    it fails the parse.
// A failure gives no item (isNone()) and a ParseError with the JSON
// parser's error number, its message and the byte offset where it stopped.
//
// An item holds its containers by handle: copies of an item share its
// dictionaries (as Dictionary does; a top-level array is a value);
// clone() copies deeply. An item knows whether
// its tree may be reached from elsewhere (a copy of the item, a handle read
// from it, a value it was made from); one that is still the only way to its
// tree (as parse() and clone() make it) can hand the tree over instead of a
// copy (takeTree()). Writing (toJson) gives
// UTF-8, numbers in their shortest exact form, non-finite doubles as null,
// nested values at most kMaxDepth deep (deeper ones are written as null).
// Pure values: one thread at a time per item; parse and toJson may run on
// any thread. Nothing here throws.

#include "core/Dictionary.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class JsonItem {
public:
    enum class Kind { None, Null, Boolean, Number, Text, Array, Object };
    enum class Format { Compact, Indented };

    struct ParseError {
        qint64 code = 0;        // the parser's error number; 0: no error
        qsizetype offset = 0;   // byte offset in the input where reading stopped
        QString message;        // the parser's message, with the offset
        bool isError() const { return code != 0; }
    };

    static constexpr int kMaxDepth = 512;

    JsonItem() = default;                          // none: no value at all
    JsonItem(const JsonItem& other);
    JsonItem& operator=(const JsonItem& other);
    JsonItem(JsonItem&& other) noexcept;           // other is left none
    JsonItem& operator=(JsonItem&& other) noexcept;
    static JsonItem null();
    static JsonItem object();                      // an empty object
    static JsonItem array();                       // an empty array
    // A Dictionary is an object (the same one, shared), a QVariantList an
    // array, none JSON null, anything else a scalar.
    static JsonItem fromVariant(const QVariant& value);

    static JsonItem parse(const QByteArray& utf8, ParseError* error = nullptr);
    // parse() reads a text with a quick scanner and leaves what it does not
    // read to the full parser, which also reports every error: each of the
    // two alone, for tests that hold them to the same trees. The quick one
    // gives none for what it leaves.
    static JsonItem testOnlyParseQuickly(const QByteArray& utf8);
    static JsonItem testOnlyParseFully(const QByteArray& utf8, ParseError* error = nullptr);

    Kind kind() const { return mKind; }
    bool isNone() const { return mKind == Kind::None; }
    bool isNull() const { return mKind == Kind::Null; }
    bool isObject() const { return mKind == Kind::Object; }
    bool isArray() const { return mKind == Kind::Array; }

    // The value: a Dictionary variant for an object, a QVariantList for an
    // array, the scalar, or none for JSON null and for no item.
    QVariant toVariant() const;
    Dictionary toDictionary() const;               // the object itself (shared); a null handle otherwise
    QVariantList toList() const;                   // the array's elements; empty otherwise

    // Members of an object and elements of an array; count() 0 for scalars.
    qsizetype count() const;
    QVariant value(const QString& name) const;     // none when absent or not an object
    bool hasMember(const QString& name) const;
    QVariant at(qsizetype i) const;                // none when out of range or not an array
    // Sets a member of an object (replacing one of that name) or appends to
    // an array; nothing happens for other kinds.
    void setValue(const QString& name, const QVariant& value);
    void append(const QVariant& value);

    JsonItem clone() const;                        // a deep copy
    // Whether nothing else reaches this item's tree.
    bool isSoleOwner() const { return !mShared; }
    // The value, handed over: the item is left none. The caller owns the
    // tree alone when isSoleOwner() was true.
    QVariant takeTree() &&;
    QByteArray toJson(Format format = Format::Compact) const; // empty for no item

private:
    static JsonItem p_parseQuickly(const QByteArray& utf8); // none for what it leaves
    static JsonItem p_parseFully(const QByteArray& utf8, ParseError* error);
    static JsonItem p_fromRoot(QVariant&& root);

    Kind mKind = Kind::None;
    QVariant mValue;
    mutable bool mShared = false;  // a handle into the tree has left this item
};
