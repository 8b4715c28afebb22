#pragma once
// ZNTWSObject: the record in which the program keeps anything a web
// service answers (a volume, a search hit, an account, a file, a page of
// results). A property bag: its whole state is the property dictionary.
//
// Filling it:
//  - from a Dictionary: that dictionary becomes the store, shared (changes
//    on either side show on the other); a null handle leaves the record
//    without a store (not valid);
//  - from a JsonItem: the item's content is copied in (an array under
//    "dataarray"), so the item may change afterwards;
//  - from an XML node: the node and its following siblings are walked
//    (p_parseXml): an element whose first child is text is stored as that
//    text under its qualified name (through p_parseXmlTextNodeWithAttributes
//    when it has attributes), one whose first child is a CDATA section
//    through p_parseXmlCDataNode, any other node goes to
//    p_parseXmlNotTextNode, which does nothing here. The walk never
//    descends; a later element of the same name wins. The nodes come from
//    ebook/metadata's XmlNode, which drops white space between elements,
//    loads no external entity and caps entity expansion.
// C++ does not reach a subclass's handlers from a base constructor, so a
// subclass that overrides them is built with createFromXml<T>(node), which
// constructs T and then walks.
//
// Reading it: every record reads its values through the same readers
// (textForKey, integerForKey, doubleForKey, booleanForKey, textsForKey, and
// their ...Of forms for values already in hand), which never fail: a missing
// or unreadable value is "", 0, false or an empty list.
//
// One thread at a time; records are shared by reference (std::shared_ptr).

#include "core/JsonItem.h"
#include "core/ZNTObjectWithProperties.h"
#include "ebook/metadata/XmlNode.h"
#include "ebook/record/PublicationDate.h"

#include <QStringList>
#include <memory>
#include <optional>

namespace ZNTWebServicesCoreLib {

class ZNTWSObject : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    ZNTWSObject();                                                  // an empty store
    explicit ZNTWSObject(const Dictionary& data);                   // shared
    explicit ZNTWSObject(const JsonItem& item);                     // copied
    // The same; an item that is the sole owner of its tree (a parse just
    // made) hands the tree over, which is then the store, uncopied.
    explicit ZNTWSObject(JsonItem&& item);
    explicit ZNTWSObject(const ZNTMetadataLib::XmlNodeRef& node);   // walked with this class's handlers

    // T constructed from args, then its own walk from node (none: no walk).
    template <class T, class... Args>
    static std::shared_ptr<T> createFromXml(const ZNTMetadataLib::XmlNodeRef& node, Args&&... args)
    {
        auto record = std::make_shared<T>(std::forward<Args>(args)...);
        if (node)
            static_cast<ZNTWSObject*>(record.get())->p_parseXml(node); // T's own handlers, virtually
        return record;
    }

    // The store as compact JSON, members in store order, scalars as JSON
    // strings, arrays and dictionaries as JSON arrays and objects, child
    // records by their own description. Empty without a store.
    QString objectDescription() const override;

    // The value of inner inside the dictionary under key; none when either
    // is absent or key holds no dictionary.
    QVariant valueForKeyDictionary(const QString& key, const QString& inner) const;

    // The readers.
    QString textForKey(const QString& key) const { return textOf(valueForKey(key)); }
    qint64 integerForKey(const QString& key) const { return integerOf(valueForKey(key)); }
    quint64 unsignedForKey(const QString& key) const { return unsignedOf(valueForKey(key)); }
    double doubleForKey(const QString& key) const { return doubleOf(valueForKey(key)); }
    bool booleanForKey(const QString& key) const { return booleanOf(valueForKey(key)); }
    QStringList textsForKey(const QString& key) const { return textsOf(valueForKey(key)); }

    // Text: a text as it is; a number in its shortest exact form; a Boolean
    // "true"/"false"; anything else (none, a list, a dictionary) "".
    static QString textOf(const QVariant& value);
    // Integer: an integer; a real without its fraction (saturating); a
    // Boolean 0/1; a text's leading integer after blanks ("12 pages" 12,
    // "-3" -3, "x" 0, saturating); anything else 0.
    static qint64 integerOf(const QVariant& value);
    // A count or a size: integerOf, 0 for what is below 0.
    static quint64 unsignedOf(const QVariant& value);
    // Double: a number; a Boolean 0/1; a text's leading number in C
    // notation ("3.5 USD" 3.5, "1e3" 1000); anything else 0.
    static double doubleOf(const QVariant& value);
    // Boolean: a Boolean; the text "true" (any letter case) or "1"; the
    // number 1; anything else false.
    static bool booleanOf(const QVariant& value);
    // Texts: a list's elements that have a text (textOf not empty), in
    // order; a single non-empty text as one; anything else none.
    static QStringList textsOf(const QVariant& value);

    // A service's publication date at the precision it gives: ISO 8601
    // ("2005-07" July 2005, "2014-05-12T10:30:00Z" that day, with or
    // without a time) and RFC 2822 dates; else the first word's
    // "-"-separated numbers (year, month, day, as many as given), else its
    // leading number as a year ("1999 AD"). None for an empty or
    // unreadable text or a date that does not exist (30 February).
    static std::optional<ZNTEBookLib::PublicationDate> dateStringToDate(const QString& text);

    // A text two records share exactly when equal() holds for them (their
    // class, validity and the class's identity), so that records found can
    // be joined through a hash. None for a class without an identity, whose
    // records equal by their properties.
    std::optional<QString> identityKey() const;

protected:
    ZNTWSObject(const ZNTWSObject&) = default;

    // What makes a record of this class the same as another (an id, letter
    // case folded where the service ignores it); none here. Equality
    // follows it, so the two cannot drift apart.
    virtual std::optional<QString> p_identity() const;
    bool p_checkForEquality(const ZNTCoreLib::ZNTObject& other) const override;

    QVariant p_valueForDict(const QString& key, const QString& inner) const;
    // inner of every dictionary in the list under key, skipping what is no
    // dictionary and absent values.
    QVariantList p_valuesForArrayOfDict(const QString& key, const QString& inner) const;

    virtual void p_parseXml(const ZNTMetadataLib::XmlNodeRef& node);
    virtual void p_parseXmlCDataNode(const ZNTMetadataLib::XmlNodeRef& element);
    virtual void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node);
    virtual void p_parseXmlTextNodeWithAttributes(const ZNTMetadataLib::XmlNodeRef& element);

    // The sibling after node under its parent; none at the end.
    static ZNTMetadataLib::XmlNodeRef p_nextSibling(const ZNTMetadataLib::XmlNodeRef& node);

private:
    void pp_walk(const ZNTMetadataLib::XmlNodeRef& node); // this class's own walk, for the constructor
};

using ZNTWSObjectRef = std::shared_ptr<ZNTWSObject>;

} // namespace ZNTWebServicesCoreLib
