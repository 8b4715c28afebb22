#pragma once
// ZNTLibraryThingQueryResultItem: one record of a LibraryThing Common
// Knowledge answer, and the base of the work and author records. Its
// values are the base record's: the text of the item's child elements
// under their names ("url", "rating", "title"...), plus the item element's
// "id" and "type" attributes; its Common Knowledge fields are kept apart,
// in document order (fields()).
//
// Reading an element (the XML constructor of each record class):
//  1. an "item" element is walked from its first child; any other element
//     (a work's "author") is itself the first node of the walk, which goes
//     on over the elements after it in the same parent (the base walk);
//  2. a "commonknowledge" element met on the walk gives its first
//     "fieldList"'s "field" children as fields; a "field" without any child
//     is skipped and the walk goes on;
//  3. after the walk the element's "id" and "type" attributes are stored
//     (an absent one as the empty text), replacing what the walk stored.
// No element gives a record without a store (not valid, every accessor
// empty).
//
// Look-ups: fieldValuesByName() and fieldValuesByDisplayName() take the
// first field of that name (letter case ignored) and give its facts in the
// language asked, else its first version's; an empty list when that field
// has no versions or no field matches.
//
// Built once, then read; nothing here sets a status or fails. Records are
// shared (std::shared_ptr); one thread at a time.

#include "webservices/core/ZNTWSObject.h"
#include "webservices/librarything/ZNTLibraryThingCommonKnowledgeField.h"

#include <QList>
#include <QStringList>

namespace ZNTLibraryThingsLib {

class ZNTLibraryThingQueryResultItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    // The language the program asks of Common Knowledge, and the one the
    // descriptions and an author's summary are written in.
    static constexpr QLatin1String kEnglish{"eng"};

    ZNTLibraryThingQueryResultItem() = default;
    explicit ZNTLibraryThingQueryResultItem(const Dictionary& data) : ZNTWSObject(data) {}
    explicit ZNTLibraryThingQueryResultItem(const JsonItem& item) : ZNTWSObject(item) {}
    explicit ZNTLibraryThingQueryResultItem(const ZNTMetadataLib::XmlNodeRef& element);

    QString uid() const;
    QString type() const;
    virtual QString url() const;
    double rating() const;                // the service's 0-10 as 0-5 stars: 7 gives 3.5

    // The record's own list.
    const QList<ZNTLibraryThingCommonKnowledgeFieldRef>& fields() const { return mCKFields; }
    QStringList fieldValuesByName(const QString& name, const QString& language) const;
    QStringList fieldValuesByDisplayName(const QString& displayName, const QString& language) const;

    // UID:, Type:, URL:, Rating: (pattern "#.#0") and the number of fields
    // ("Common Knowledge Fields: n/a" without any).
    QString objectDescription() const override;

protected:
    // The reading described above, with this object's own handlers: the XML
    // constructor of every record class runs it in its body.
    void p_readElement(const ZNTMetadataLib::XmlNodeRef& element);

    std::optional<QString> p_identity() const override; // by uid, letter case ignored
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
    virtual void p_parseCommonKnowledgeNode(const ZNTMetadataLib::XmlNodeRef& node);

    // The facts of field (its version in language, else its first one).
    static QStringList p_valuesOf(const ZNTLibraryThingCommonKnowledgeField& field, const QString& language);

private:
    QList<ZNTLibraryThingCommonKnowledgeFieldRef> mCKFields;
};

using ZNTLibraryThingQueryResultItemRef = std::shared_ptr<ZNTLibraryThingQueryResultItem>;

} // namespace ZNTLibraryThingsLib
