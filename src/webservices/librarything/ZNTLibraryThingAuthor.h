#pragma once
// ZNTLibraryThingAuthor: a LibraryThing author: an answer's item typed
// "author", the answer of the session's author requests, or one of a
// work's authors. Its name and author code come from its "author" element
// in either of two shapes, its life facts from its Common Knowledge fields.
//
//   <author authorcode="doejane"><name>Jane Doe</name></author>   (children)
//   <author authorcode="doejane">Jane Doe</author>                 (text)
// An "author" element with text and no attribute is only the plain
// property "author": it gives no name.
//
// Every accessor with a language reads fieldValuesByName() (the version in
// that language, else the first); dates and places are the service's text.
// summary() is one line from the "eng" values:
//   <legal names or name joined by "|">, <gender>(<birthplace>, <birth> - <deathplace>, <death>)
// with the parenthesis only when there are life facts, the death part only
// with a birth date. legalName() turns "Doe, Jane" into "Jane Doe", each
// part trimmed ("Roe, Richard, Jr." gives "Richard Jr. Roe").
//
// Built once, then read; nothing fails or sets a status. One thread at a time.

#include "webservices/librarything/ZNTLibraryThingQueryResultItem.h"

namespace ZNTLibraryThingsLib {

class ZNTLibraryThingAuthor : public ZNTLibraryThingQueryResultItem {
public:
    ZNTLibraryThingAuthor() = default;
    explicit ZNTLibraryThingAuthor(const Dictionary& data) : ZNTLibraryThingQueryResultItem(data) {}
    explicit ZNTLibraryThingAuthor(const JsonItem& item) : ZNTLibraryThingQueryResultItem(item) {}
    explicit ZNTLibraryThingAuthor(const ZNTMetadataLib::XmlNodeRef& element);
    // A work's "author" element (text and attributes), read by itself: the
    // elements after it belong to the work, not to its author.
    static std::shared_ptr<ZNTLibraryThingAuthor> ofWorkAuthor(const ZNTMetadataLib::XmlNodeRef& element);

    QString name() const;
    QString authorCode() const;
    // The item's address with its last "/"-separated part replaced by the
    // author code, when both are there; else the address as it is.
    QString url() const override;

    QStringList awards(const QString& language) const;
    // "biography", else "disambiguation", joined by line ends; "<br />"
    // made a line end, a "![CDATA[" ... "]]>" wrapper taken off, trimmed.
    QString biography(const QString& language) const;
    QStringList placeOfBirth(const QString& language) const;
    QStringList placeOfDeath(const QString& language) const;
    QStringList gender(const QString& language) const;
    QStringList birthDate(const QString& language) const;
    QStringList deathDate(const QString& language) const;
    QStringList nationality(const QString& language) const;
    QStringList otherNames(const QString& language) const;
    QString summary() const;
    QStringList legalName(const QString& language) const;
    QStringList occupations(const QString& language) const;
    QStringList residences(const QString& language) const;
    QStringList education(const QString& language) const;

    // The item's lines, then Author Code:, the summary, Nationality:,
    // Education:, Awards:, Residences:, Biography:.
    QString objectDescription() const override;

protected:
    void p_parseXmlNotTextNode(const ZNTMetadataLib::XmlNodeRef& node) override;
    void p_parseXmlTextNodeWithAttributes(const ZNTMetadataLib::XmlNodeRef& element) override;
};

using ZNTLibraryThingAuthorRef = std::shared_ptr<ZNTLibraryThingAuthor>;

} // namespace ZNTLibraryThingsLib
