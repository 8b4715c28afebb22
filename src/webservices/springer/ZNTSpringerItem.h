#pragma once
// ZNTSpringerItem: one record of a Springer metadata answer (a book, a
// chapter or an article): the record's JSON object, shared with its result
// page, with read-only accessors. Each reads the store on every call and
// never fails: a missing member is "", false or an empty list.
//   id "identifier", title, publisher, synopsis "abstract", rights
//   "copyright", publicationDate (as sent, year first), type "genre",
//   publicationName, journalID "journalid", volume, issue "number",
//   startingPage, issueType "issuetype", topicalCollection
//   openAccess    "openaccess": true, or the text "true" (any case)
//   identifiers   ("issn", v), ("doi", v), ("isbn", v), each when not empty
//   authors       each "creator" of "creators", written family name first
//                 ("Smith, John" gives "John Smith"; pieces after the second
//                 comma dropped; a name without a comma as it is, trimmed)
//   urls          the non-empty "value" of each "url" entry
//   source        "J, vol. V, (I), p. P-, Y": the publication name, then
//                 each of the others when present (Y the date's year);
//                 empty without a publication name
// objectDescription: 16 labelled lines (more with identifiers or a second
// link) joined by "\n". Two records are equal when their ids are, letter
// case aside. Built once, then read; one thread at a time.

#include "core/Pair.h"
#include "webservices/core/ZNTWSObject.h"

#include <memory>

namespace ZNTSpringerLib {

class ZNTSpringerItem : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    explicit ZNTSpringerItem(const Dictionary& data);   // shared
    explicit ZNTSpringerItem(const JsonItem& item);     // copied

    QString objectDescription() const override;

    virtual QList<Pair> identifiers() const;
    virtual QStringList authors() const;
    virtual QString id() const { return textForKey(QStringLiteral("identifier")); }
    virtual bool openAccess() const { return booleanForKey(QStringLiteral("openaccess")); }
    virtual QString publisher() const { return textForKey(QStringLiteral("publisher")); }
    virtual QString synopsis() const { return textForKey(QStringLiteral("abstract")); }
    virtual QString rights() const { return textForKey(QStringLiteral("copyright")); }
    virtual QString publicationDate() const { return textForKey(QStringLiteral("publicationDate")); }
    virtual QString type() const { return textForKey(QStringLiteral("genre")); }
    virtual QString publicationName() const { return textForKey(QStringLiteral("publicationName")); }
    virtual QString journalID() const { return textForKey(QStringLiteral("journalid")); }
    virtual QStringList urls() const;
    virtual QString volume() const { return textForKey(QStringLiteral("volume")); }
    virtual QString issue() const { return textForKey(QStringLiteral("number")); }
    virtual QString startingPage() const { return textForKey(QStringLiteral("startingPage")); }
    virtual QString issueType() const { return textForKey(QStringLiteral("issuetype")); }
    virtual QString topicalCollection() const { return textForKey(QStringLiteral("topicalCollection")); }
    virtual QString source() const;
    virtual QString title() const { return textForKey(QStringLiteral("title")); }

protected:
    std::optional<QString> p_identity() const override;
};

using ZNTSpringerItemRef = std::shared_ptr<ZNTSpringerItem>;

} // namespace ZNTSpringerLib
