#pragma once
// ZNTWebServiceUtilities: what every web-service client shares and no class
// owns: the URL encoders, the building of a GET address from name/value
// pairs, the copy of a JSON item into plain containers and back, and the
// download of a picture. Module functions without state: any thread; none
// fails (absence is an empty text, an empty container or a null picture).
//
// Where values enter a URL. A client encodes every value it puts into an
// address with the encoder of the place (queryValue(), formValue(),
// pathSegment()); texts a service defines already in wire form ("%3A",
// "%22", "+") stay as written. prepareGetCommand() then guards the names
// and values once more: "&", "#", blanks, control characters, non-ASCII
// and a "%" that starts no escape are encoded; valid escapes and "+" stay.
// An address text becomes a QUrl only through toUrl() (QUrl::fromEncoded,
// tolerant), so escapes and "+" reach the wire unchanged.
//
// The API key marker. Addresses that a session keeps (its last query, a
// result page's "usedQuery") hold kApiKeyMarker where the key goes; only
// the copy that is sent gets the key (withApiKey()). A typed "$api_key" is
// encoded as "%24api_key" by every encoder, so a search can never stand for
// the marker.

#include "core/Dictionary.h"
#include "core/JsonItem.h"
#include "core/Pair.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

namespace ZNTWebServiceUtilities {

// The picture size asked of a service; 0 means none given.
enum class imageSizes : qint64 { small = 1, medium = 2, large = 3, extraLarge = 4 };
// The HTTP method of a service command.
enum class methodTypes : qint64 { GET = 1, POST = 2, PUT = 3, DELETE = 4 };

inline constexpr QLatin1String kApiKeyMarker{"$api_key"};

// UTF-8, every byte but A-Z a-z 0-9 - . _ ~ percent-encoded; a blank %20.
QString queryValue(const QString& text);
// The same with a blank as "+" (form bodies, services that read "+").
QString formValue(const QString& text);
// queryValue(), and a segment that is only "." or ".." written %2E / %2E%2E,
// so it can never climb the path.
QString pathSegment(const QString& text);

// The address text with every kApiKeyMarker replaced by the key, encoded as
// a query value. The result is for the wire only: never keep or log it.
QString withApiKey(const QString& address, const QString& key);

// The address text as a QUrl, its escapes and "+" kept as they are.
QUrl toUrl(const QString& address);

// The one name a remote file is shown and saved under: a cloud item's
// name, or the last segment of a downloaded address with its
// percent-decoding undone. Control characters and invisible format
// characters (the bidirectional overrides among them, which can disguise
// an extension: "cod\u202Eexe.epub") and backslashes each become "_";
// then it is made one
// file name (zntFileNameCheck: "/" and ":" "_", a leading "." "_") and cut
// to 255 bytes of UTF-8, a short extension kept. Empty, refused, for "",
// "." and "..". The name it gives gives itself again.
QString localFileName(const QString& remoteName);

// base, then "?" (or "&" when base already holds a query that does not end
// in "?" or "&"), then name=value for each pair joined by "&", each name and
// value guarded (see above). Empty for an empty base.
QString prepareGetCommand(const QString& baseUrl, const QList<Pair>& parameters);

// Copies the item's content into dictionary: an array under "dataarray",
// an object's members under their names, nested objects as new dictionaries
// and arrays as new lists (a deep copy: the item may change afterwards).
// Nothing for no item or a null dictionary.
void addJSONToDictionary(const JsonItem& item, const Dictionary& dictionary);
// A deep copy of a JSON array's elements; empty for anything else.
QVariantList p_jsonToArray(const JsonItem& array);
// Sets object's member named key.toString() to a JSON array of values.
// Nothing when the object is not a JSON object or the name is empty.
void addArrayToJSON(const QVariant& key, const QVariantList& values, JsonItem& object);

// The picture at url, fetched through the program's fetcher with its rules
// (http and https only, redirects followed whatever their body, at most
// 20 MiB) within timeoutSeconds, decoded by the picture service. A null
// picture for nothing to fetch, any failure, or bytes that are no picture.
// Blocks: worker threads only. stopCheck, when set, cancels the download.
QImage imageFromUrl(const QString& url, qint64 timeoutSeconds, const std::function<bool()>& stopCheck = {});

} // namespace ZNTWebServiceUtilities
