#pragma once
// ZNTiTunesQueryParams: the parameters of one request to the iTunes store's
// search or look-up service, and the ordered name/value pairs of its query.
//
// State: the property dictionary, under the service's query names ("term",
// "media", "entity", "country", "lang", "limit", "explicit", "timeout"; an
// absent entry is the service's default), and the active attributes, which
// live apart (mAttributes) and never in the dictionary.
//
// The setters admit only the service's vocabulary and ignore, clear or
// clamp anything else, silently:
//   searchString     empty: ignored; else stored in wire form: blanks as
//                    "+", every other reserved character percent-encoded
//                    (UTF-8), so "E=mc2" is "E%3Dmc2" and no text can add a
//                    parameter or split the term
//   mediaType        one of mediaTypes, stored as its text
//   entity           admitted when it occurs (a substring, letter case
//                    ignored) in the all-media entity list or in the media
//                    type's own list; else ignored. Set the media type first.
//   attribute        the one active attribute (see setActiveAttributes)
//   country          empty: removed; two characters: stored; else ignored
//   language         "ja_jp" stored; anything else removed ("en_us")
//   maxRecords       below 1 stores 50, above 200 stores 200
//   explicitContent  stored
// The readers give the defaults for absent (or empty, or 0) entries:
// country "US", language "en_us", maxRecords 50, explicitContent true,
// requestTimeOut -1 (an asynchronous request).
//
// queryParamsList(), in this order, each only when it differs from the
// service's default: ("term", the search text), ("media", ...),
// ("country", ...), ("lang", ...), ("limit", integer), ("entity", ...),
// ("attribute", the last active attribute), ("explicit", false). Empty for
// a record without a search text (isValid() false). A look-up puts its
// identifier pair in place of the term (queryParamsListLedBy).
//
// setData() takes over the entries of the nine known query names, values
// unchecked (a limit of 999 stays 999), and drops the rest; the active
// attributes stay. One thread at a time.

#include "core/Pair.h"
#include "core/ZNTObjectWithProperties.h"

#include <QList>
#include <QStringList>

namespace ZNTiTunesLib {

class ZNTiTunesQueryParams : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    enum class mediaTypes : qint64 {
        all = 0, movie = 1, podcast = 2, music = 3, musicVideo = 4, audiobook = 5,
        shortFilm = 6, tvShow = 7, software = 8, ebook = 9,
    };
    static constexpr qint64 kDefaultLimit = 50;
    static constexpr qint64 kMaxLimit = 200;

    ZNTiTunesQueryParams() = default;

    bool isValid() const override;                  // a search text is set
    void setData(const Dictionary& data) override;  // the known names only; none changes nothing

    // The pairs of the query string (values text, integer or Boolean).
    virtual QList<Pair> queryParamsList() const;
    // The same with lead first in place of the "term" pair, whether or not
    // there is a search text.
    QList<Pair> queryParamsListLedBy(const Pair& lead) const;

    virtual qint64 requestTimeOut() const;          // seconds; -1 when unset or 0
    virtual void setRequestTimeOut(qint64 seconds);
    virtual const QStringList& activeAttributes() const { return mAttributes; }
    // Keeps the admitted ones, in order.
    virtual void setActiveAttributes(const QStringList& attributes);

    QString searchString() const;                   // in wire form ("war+and+peace")
    void setSearchString(const QString& text);
    mediaTypes mediaType() const;
    void setMediaType(mediaTypes type);
    QString entity() const;
    void setEntity(const QString& entity);
    QString attribute() const;                      // the last active attribute
    void setAttribute(const QString& attribute);
    QString country() const;
    void setCountry(const QString& country);
    QString language() const;
    void setLanguage(const QString& language);
    qint64 maxRecords() const;
    void setMaxRecords(qint64 limit);
    bool explicitContent() const;
    void setExplicitContent(bool allowed);

    static QStringList p_availableKeys();
    static QString p_mediatypeToString(mediaTypes type);
    static mediaTypes p_stringToMediaType(const QString& text); // all for anything unknown

protected:
    virtual bool p_isValidAttribute(const QString& attribute) const;

private:
    // Whether text is admitted against the all-media list and the current
    // media type's list of its kind.
    bool pp_isAdmitted(const QString& text, bool entities) const;
    QList<Pair> pp_pairsAfterTerm() const;

    QStringList mAttributes;
};

using ZNTiTunesQueryParamsRef = std::shared_ptr<ZNTiTunesQueryParams>;

} // namespace ZNTiTunesLib
