#pragma once
// ZNTLibraryThingWork: a LibraryThing work: an answer's item typed "work",
// and what the session's work request returns. Its title and authors come
// from the item's own elements, everything else from its Common Knowledge
// fields for the language asked (fieldValuesByName(): that version, else
// the first).
//
// Authors: each "author" element of the item with text and at least one
// attribute becomes a ZNTLibraryThingAuthor (its "authorcode" and its
// text as the name), in document order; an "author" with text and no
// attribute is only the plain property "author".
//
// Series indexes: one index text per series value, in order: the text
// after the first "(" up to the next ")" (or the end), cut at its first
// "|", untrimmed; "-1" for a value without "(". "Saga (2|5)" gives "2",
// "Saga (4" gives "4", "Saga" gives "-1", "E ()" gives "". The conversions
// take a value and its index at the same position, so the lists stay
// parallel.
//
// Built once, then read; nothing fails or sets a status. One thread at a time.

#include "core/Pair.h"
#include "webservices/librarything/ZNTLibraryThingAuthor.h"

namespace ZNTLibraryThingsLib {

class ZNTLibraryThingWork : public ZNTLibraryThingQueryResultItem {
public:
    // The identifier kind under which the program keeps a work's id.
    static constexpr QLatin1String kIdentifierType{"id_librarything"};

    ZNTLibraryThingWork() = default;
    explicit ZNTLibraryThingWork(const Dictionary& data) : ZNTLibraryThingQueryResultItem(data) {}
    explicit ZNTLibraryThingWork(const JsonItem& item) : ZNTLibraryThingQueryResultItem(item) {}
    explicit ZNTLibraryThingWork(const ZNTMetadataLib::XmlNodeRef& element);

    QString title() const;
    const QList<ZNTLibraryThingAuthorRef>& authors() const { return mmAuthors; } // the work's own list
    QStringList authorsNames() const;

    QStringList awards(const QString& language) const;
    QStringList pubblicationDate(const QString& language) const;   // "originalpublicationdate", as given
    QStringList characters(const QString& language) const;
    QStringList originalLanguage(const QString& language) const;
    QStringList originalTitle(const QString& language) const;
    QStringList series(const QString& language) const;
    // "description", else "haikusummary", else "disambiguation": the first
    // that has values, whole.
    QStringList synopsis(const QString& language) const;
    QStringList publisherSeries(const QString& language) const;
    QStringList indexesInSeries(const QString& language) const;
    QStringList indexesInPublisherSeries(const QString& language) const;
    QStringList canonicalTitle(const QString& language) const;
    // ("id_librarything", uid) for a valid work; none otherwise.
    QList<Pair> identifiers() const;

    // The item's lines, then Title:, Original Title:, Canonical Title:,
    // Authors:, Original Language:, Pubblication Date:, Synopsis:, Awards:.
    QString objectDescription() const override;

    // The index of each series value, as above.
    static QStringList indexesOf(const QStringList& seriesValues);

protected:
    void p_parseXmlTextNodeWithAttributes(const ZNTMetadataLib::XmlNodeRef& element) override;

private:
    QList<ZNTLibraryThingAuthorRef> mmAuthors;
};

using ZNTLibraryThingWorkRef = std::shared_ptr<ZNTLibraryThingWork>;

} // namespace ZNTLibraryThingsLib
