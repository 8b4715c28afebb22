/*
 * Checks and stores the choices of one store request and turns them into ordered query pairs.
 * Setters write to the inherited dictionary, readers put a default in place of an absent or empty
 * entry, and pp_pairsAfterTerm() compares what the readers give with those defaults to leave out
 * what need not be sent. Entity and attribute checks use the media type stored at that moment and
 * are not repeated when it changes. setData() bypasses the setters, so its values meet no check at
 * all.
 */
#include "webservices/itunes/ZNTiTunesQueryParams.h"

#include "webservices/core/ZNTWSObject.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

#include <algorithm>

using ZNTWebServicesCoreLib::ZNTWSObject;

namespace ZNTiTunesLib {

namespace {

const QLatin1String kTerm("term");
const QLatin1String kMedia("media");
const QLatin1String kEntity("entity");
const QLatin1String kCountry("country");
const QLatin1String kLang("lang");
const QLatin1String kLimit("limit");
const QLatin1String kExplicit("explicit");
const QLatin1String kTimeout("timeout");
const QLatin1String kDefaultCountry("US");
const QLatin1String kDefaultLanguage("en_us");
const QLatin1String kJapanese("ja_jp");

// The service's vocabulary: each media type's text and its own entity and
// attribute lists, searched as texts (a part of an item matches too).
struct MediaVocabulary {
    const char* text;
    const char* entities;
    const char* attributes;
};
// The rows must stand in the order of the mediaTypes values, because both conversions and
// pp_isAdmitted() use the value as row index: ebook is 9 and so the tenth row. A new type needs
// its row at the matching place.
constexpr MediaVocabulary kVocabulary[] = {
    {"all", "", ""},
    {"movie", "movieArtist,movie",
     "actorTerm,genreIndex,artistTerm,shortFilmTerm,producerTerm,ratingTerm,directorTerm,releaseYearTerm,featureFilmTerm,"
     "movieArtistTerm,movieTerm,ratingIndex,descriptionTerm"},
    {"podcast", "podcastAuthor,podcast", "titleTerm,languageTerm,authorTerm,genreIndex,artistTerm,ratingIndex,keywordsTerm,descriptionTerm"},
    {"music", "musicArtist,musicTrack,album,musicVideo,mix,song", "mixTerm,genreIndex,artistTerm,composerTerm,albumTerm,ratingIndex,songTerm"},
    {"musicVideo", "musicArtist,musicVideo", "genreIndex,artistTerm,albumTerm,ratingIndex,songTerm"},
    {"audiobook", "audiobookAuthor,audiobook", "titleTerm,authorTerm,genreIndex,ratingIndex"},
    {"shortFilm", "shortFilmArtist,shortFilm", "genreIndex,artistTerm,shortFilmTerm,ratingIndex,descriptionTerm"},
    {"tvShow", "tvEpisode,tvSeason", "genreIndex,tvEpisodeTerm,showTerm,tvSeasonTerm,ratingIndex,descriptionTerm"},
    {"software", "software,iPadSoftware,macSoftware", "softwareDeveloper"},
    {"ebook", "ebook", "titleTerm,authorTerm,genreIndex,ratingIndex"},
};
// These two lists are tried before the media type's own, so their items pass for every type:
// "tvSeason" is admitted even while the type is ebook.
constexpr const char* kAllMediaEntities = "movie,album,allArtist,podcast,musicVideo,mix,audiobook,tvSeason,allTrack";
constexpr const char* kAllMediaAttributes =
    "actorTerm,languageTerm,allArtistTerm,tvEpisodeTerm,shortFilmTerm,directorTerm,releaseYearTerm,titleTerm,featureFilmTerm,"
    "ratingIndex,keywordsTerm,descriptionTerm,authorTerm,genreIndex,mixTerm,allTrackTerm,artistTerm,composerTerm,tvSeasonTerm,"
    "producerTerm,ratingTerm,songTerm,movieArtistTerm,showTerm,movieTerm,albumTerm";

bool occursIn(const QString& text, const char* list)
{
    return QLatin1String(list).contains(text, Qt::CaseInsensitive);
}

} // namespace

bool ZNTiTunesQueryParams::isValid() const
{
    return !searchString().isEmpty();
}

void ZNTiTunesQueryParams::setData(const Dictionary& data)
{
    if (data.isNull())
        return;
    if (mStorage.isNull())
        mStorage = Dictionary::create();
    else
        mStorage.clear();
    // "attribute" passes this filter but adds no pair later, since attribute() reads mAttributes
    // and not the dictionary.
    const QStringList known = p_availableKeys();
    for (const Dictionary::Entry& entry : data) {
        if (known.contains(entry.first.toString(), Qt::CaseInsensitive))
            mStorage.setValue(entry.first, entry.second);
    }
}

QList<Pair> ZNTiTunesQueryParams::queryParamsList() const
{
    // Without this test a record lacking a search text would still yield a "term" pair with an
    // empty value.
    if (!isValid())
        return {};
    return queryParamsListLedBy(Pair(QString(kTerm), searchString()));
}

QList<Pair> ZNTiTunesQueryParams::queryParamsListLedBy(const Pair& lead) const
{
    QList<Pair> pairs{lead};
    pairs.append(pp_pairsAfterTerm());
    return pairs;
}

QList<Pair> ZNTiTunesQueryParams::pp_pairsAfterTerm() const
{
    QList<Pair> pairs;
    // The type is compared as an enum but sent as the stored text, so a spelling such as "EBOOK"
    // taken over by setData() goes out unchanged. An unknown text reads as all and is left out.
    if (mediaType() != mediaTypes::all)
        pairs.append(Pair(QString(kMedia), ZNTWSObject::textOf(valueForKey(kMedia))));
    // Letter case is ignored, so a stored "us" counts as the default and adds no pair.
    if (country().compare(kDefaultCountry, Qt::CaseInsensitive) != 0)
        pairs.append(Pair(QString(kCountry), country()));
    // Japanese is the one language ever sent; another text that came in through setData() stays
    // stored but gives no pair.
    if (language().compare(kJapanese, Qt::CaseInsensitive) == 0)
        pairs.append(Pair(QString(kLang), language()));
    // A limit stored as exactly 50 looks the same as none and is left out; the value goes out as
    // an integer, not as text.
    if (maxRecords() != kDefaultLimit)
        pairs.append(Pair(QString(kLimit), maxRecords()));
    if (!entity().isEmpty())
        pairs.append(Pair(QString(kEntity), entity()));
    if (!attribute().isEmpty())
        pairs.append(Pair(QStringLiteral("attribute"), attribute()));
    if (!explicitContent())
        pairs.append(Pair(QString(kExplicit), false));
    return pairs;
}

qint64 ZNTiTunesQueryParams::requestTimeOut() const
{
    // An absent entry and a stored 0 both read as 0 here, so setRequestTimeOut(0) has the effect
    // of unsetting the time-out. Other values, negative ones included, come back as stored.
    const qint64 seconds = ZNTWSObject::integerOf(valueForKey(kTimeout));
    return seconds == 0 ? -1 : seconds;
}

void ZNTiTunesQueryParams::setRequestTimeOut(qint64 seconds)
{
    setValueForKey(QString(kTimeout), seconds);
}

void ZNTiTunesQueryParams::setActiveAttributes(const QStringList& attributes)
{
    // The former list goes first, even when nothing new is admitted. For example "songTerm",
    // "bogus", "mixTerm" leaves "songTerm" and "mixTerm", and attribute() then gives "mixTerm".
    mAttributes.clear();
    for (const QString& attribute : attributes) {
        if (p_isValidAttribute(attribute))
            mAttributes.append(attribute);
    }
}

QString ZNTiTunesQueryParams::searchString() const
{
    return ZNTWSObject::textOf(valueForKey(kTerm));
}

void ZNTiTunesQueryParams::setSearchString(const QString& text)
{
    // The text is encoded here, once, and searchString() returns the encoded form. Pass plain text
    // only: a value read back and set again would be encoded a second time. An empty text keeps
    // the former term.
    if (!text.isEmpty())
        setValueForKey(QString(kTerm), ZNTWebServiceUtilities::formValue(text));
}

ZNTiTunesQueryParams::mediaTypes ZNTiTunesQueryParams::mediaType() const
{
    return p_stringToMediaType(ZNTWSObject::textOf(valueForKey(kMedia)));
}

void ZNTiTunesQueryParams::setMediaType(mediaTypes type)
{
    setValueForKey(QString(kMedia), p_mediatypeToString(type));
}

QString ZNTiTunesQueryParams::entity() const
{
    return ZNTWSObject::textOf(valueForKey(kEntity));
}

void ZNTiTunesQueryParams::setEntity(const QString& entity)
{
    // The empty text is admitted too and overwrites the former entity; as the pair is written only
    // for a non-empty entity, this is the way to clear it.
    if (pp_isAdmitted(entity, true))
        setValueForKey(QString(kEntity), entity);
}

QString ZNTiTunesQueryParams::attribute() const
{
    return mAttributes.isEmpty() ? QString() : mAttributes.last();
}

void ZNTiTunesQueryParams::setAttribute(const QString& attribute)
{
    // A refused attribute leaves the list empty, so the former one is lost as well. An empty
    // attribute is admitted, but adds no pair.
    setActiveAttributes({attribute});
}

QString ZNTiTunesQueryParams::country() const
{
    const QString stored = ZNTWSObject::textOf(valueForKey(kCountry));
    return stored.isEmpty() ? QString(kDefaultCountry) : stored;
}

void ZNTiTunesQueryParams::setCountry(const QString& country)
{
    // The dictionary may not exist before the first stored value, hence the null test before
    // removing. A text of another length, such as "USA", changes nothing and the former country
    // stays.
    if (country.isEmpty() && !mStorage.isNull())
        mStorage.remove(QString(kCountry));
    else if (country.size() == 2)
        setValueForKey(QString(kCountry), country);
}

QString ZNTiTunesQueryParams::language() const
{
    const QString stored = ZNTWSObject::textOf(valueForKey(kLang));
    return stored.isEmpty() ? QString(kDefaultLanguage) : stored;
}

void ZNTiTunesQueryParams::setLanguage(const QString& language)
{
    // The caller's spelling is stored, so "JA_JP" is kept and sent in capitals.
    if (language.compare(kJapanese, Qt::CaseInsensitive) == 0)
        setValueForKey(QString(kLang), language);
    else if (!mStorage.isNull())
        mStorage.remove(QString(kLang));
}

qint64 ZNTiTunesQueryParams::maxRecords() const
{
    const qint64 stored = ZNTWSObject::integerOf(valueForKey(kLimit));
    return stored == 0 ? kDefaultLimit : stored;
}

void ZNTiTunesQueryParams::setMaxRecords(qint64 limit)
{
    // For example 0 stores 50, 120 stays 120 and 500 stores 200.
    setValueForKey(QString(kLimit), limit < 1 ? kDefaultLimit : std::min(limit, kMaxLimit));
}

bool ZNTiTunesQueryParams::explicitContent() const
{
    // Absence has to be tested before the conversion, because an absent entry means allowed while
    // a stored false means refused.
    const QVariant stored = valueForKey(kExplicit);
    return !stored.isValid() || ZNTWSObject::booleanOf(stored);
}

void ZNTiTunesQueryParams::setExplicitContent(bool allowed)
{
    setValueForKey(QString(kExplicit), allowed);
}

QStringList ZNTiTunesQueryParams::p_availableKeys()
{
    return {QStringLiteral("attribute"), kExplicit, kCountry, kEntity, kLang, kLimit, kMedia, kTerm, kTimeout};
}

QString ZNTiTunesQueryParams::p_mediatypeToString(mediaTypes type)
{
    const qint64 index = qint64(type);
    // A number cast to the enum from outside may lie beyond the table; it becomes "all" instead of
    // reading past the end.
    if (index < 0 || index >= qint64(std::size(kVocabulary)))
        return QString::fromLatin1(kVocabulary[0].text);
    return QString::fromLatin1(kVocabulary[index].text);
}

ZNTiTunesQueryParams::mediaTypes ZNTiTunesQueryParams::p_stringToMediaType(const QString& text)
{
    for (qint64 i = 0; i < qint64(std::size(kVocabulary)); ++i) {
        // The whole text must match, letter case aside, so "music" cannot be taken for
        // "musicVideo". The index returned is thus a valid row, which pp_isAdmitted() relies on.
        if (text.compare(QLatin1String(kVocabulary[i].text), Qt::CaseInsensitive) == 0)
            return mediaTypes(i);
    }
    return mediaTypes::all;
}

bool ZNTiTunesQueryParams::p_isValidAttribute(const QString& attribute) const
{
    return pp_isAdmitted(attribute, false);
}

bool ZNTiTunesQueryParams::pp_isAdmitted(const QString& text, bool entities) const
{
    // Empty means "no choice" and must pass, so that setEntity() and setAttribute() can clear.
    if (text.isEmpty())
        return true;
    if (occursIn(text, entities ? kAllMediaEntities : kAllMediaAttributes))
        return true;
    // Only the current type's row is consulted: "softwareDeveloper" passes as an attribute for
    // software and is refused for music.
    const MediaVocabulary& own = kVocabulary[qint64(mediaType())];
    const char* list = entities ? own.entities : own.attributes;
    return *list != '\0' && occursIn(text, list);
}

} // namespace ZNTiTunesLib
