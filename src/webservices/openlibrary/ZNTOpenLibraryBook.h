#pragma once
// ZNTOpenLibraryBook: one book of the OpenLibrary books service ("data"
// form: a member of the answer to /api/books?...&jscmd=data) or of a works
// answer (the whole object). A service record whose fields stay under the
// service's keys, with read-only accessors, the lists of small objects
// ("authors", "publishers", "subjects", "excerpts"), the identifiers as
// (kind, value) pairs, the links as data references, cover URLs and
// pictures, a description and equality by "key" (letter case ignored).
//
// Accessors never fail and read afresh at each call: absent members read
// "", 0 or empty lists. Texts come as sent ("excerpts" keep their markup).
// Pictures download the stored cover URL as it is, through imageFromUrl
// with a time-out of 10 seconds, blocking: workers only; none without a
// URL or on failure. stopCheck, when set, cancels the download.
// Built once, then read; shared by reference; one thread at a time.

#include "core/Pair.h"
#include "core/ZNTDataReference.h"
#include "webservices/core/ZNTWSObject.h"

#include <QImage>
#include <functional>
#include <memory>

namespace ZNTOpenLibraryLib {

class ZNTOpenLibraryBook : public ZNTWebServicesCoreLib::ZNTWSObject {
public:
    static constexpr qint64 kPictureTimeoutSeconds = 10;

    explicit ZNTOpenLibraryBook(const Dictionary& data);  // shared
    explicit ZNTOpenLibraryBook(const JsonItem& item);    // copied
    explicit ZNTOpenLibraryBook(JsonItem&& item);         // handed over when it can be

    // 13 lines "Label:value" joined by "\n", then one "kind:value" line per
    // identifier.
    QString objectDescription() const override;

    QString title() const;             // "title"
    QString subtitle() const;          // "subtitle"
    QString bookUrl() const;           // "url"
    QString pubblicationDate() const;  // "publish_date", as sent
    qint64 numberOfPages() const;      // "number_of_pages"
    QString weight() const;            // "weight"
    QString key() const;               // "key"

    // "small", "medium", "large" of "cover" for the sizes 1 to 3; "" otherwise.
    QString coverUrl(qint64 size) const;
    QStringList publishers() const;    // "name" of each "publishers" entry
    QStringList authors() const;       // "name" of each "authors" entry
    QStringList authorsURLs() const;   // "url" of each "authors" entry
    QStringList genres() const;        // "name" of each "subjects" entry
    QStringList description() const;   // "text" of each "excerpts" entry
    // (member name, element) for every element of every list member of
    // "identifiers", in the object's order.
    QList<Pair> identifiers() const;
    // A reference per "links" entry: the URLs labelled with the titles,
    // paired by position in the two lists gathered (an entry without a
    // title shifts the later titles), as many as the shorter list.
    QList<std::shared_ptr<ZNTCoreLib::ZNTDataReference>> availableLinks() const;

    QImage cover(qint64 size, const std::function<bool()>& stopCheck = {}) const;
    QImage thumbnail(const std::function<bool()>& stopCheck = {}) const;   // cover(1)

protected:
    std::optional<QString> p_identity() const override;

private:
    QStringList pp_textsOfEntries(const QString& list, const QString& member) const;
};

using ZNTOpenLibraryBookRef = std::shared_ptr<ZNTOpenLibraryBook>;

} // namespace ZNTOpenLibraryLib
