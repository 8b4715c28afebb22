#pragma once
// HTTP::ContentType: a media type value (super type, sub type, weight,
// character set): the content type of a message, one entry of a client's
// Accept list, the type of a multipart file part. A plain value; the readers
// never fail: text they cannot use leaves the fields as the rules below say.
//
// The class also holds the process-wide extension table (one per process,
// built on first use; reads and changes are locked, so any thread may call
// getType, addType and removeType) and the icon paths of directory listings.
//
// Accept negotiation follows HTTP: an entry of weight 0 means "not
// acceptable", a request without Accept entries accepts anything, and the
// most specific matching entry decides (see quality()).

#include "core/Dictionary.h"
#include "core/FolderItem.h"

#include <QByteArray>
#include <QList>
#include <QStringConverter>
#include <optional>

namespace HTTP {

class ContentType {
public:
    ContentType() = default;                 // empty names, weight 1, no character set
    // Reads one media type with its parameters ("text/html; charset=utf-8");
    // the empty text gives "*/*".
    explicit ContentType(QByteArrayView data);
    // The type that the extension table gives for the file's name: the text
    // after its last "." (the whole name when it holds none), or
    // "application/octet-stream"; a null item gives "*/*".
    explicit ContentType(const FolderItem& file);

    QByteArray SuperType;
    QByteArray SubType;
    float Weight = 1;
    std::optional<QStringConverter::Encoding> CharSet;

    // Whether the two types match, "*" standing for any name on either side.
    // Weights and character sets play no part.
    bool accepts(const ContentType& other) const;
    // 0 when the other type does not accept this one, else the mean of the
    // two weights.
    float acceptance(const ContentType& other) const;

    // "super/sub", then "; q=0.5" when the weight is below 1 (with its
    // leading zero, at most three decimals), then "; CharSet=" and the
    // encoding's name when one is set.
    QByteArray toString() const;

    // One type per comma-separated entry of an Accept value, in the order
    // written (not sorted; weight-0 and repeated entries stay). An entry
    // without "/" is read as "name/*"; the empty text gives one "*/*". Of the
    // parameters only "q" is read.
    static QList<ContentType> parseTypes(QByteArrayView raw);

    // How much a client whose Accept list is `acceptable` wants `offered`:
    // 1 for an empty list (no Accept header accepts anything); otherwise the
    // weight of the most specific entry that matches (type/sub before type/*
    // before */*), 0 when none matches. 0 means "not acceptable".
    static float quality(const QList<ContentType>& acceptable, const ContentType& offered);
    static bool isAcceptable(const QList<ContentType>& acceptable, const ContentType& offered)
    {
        return quality(acceptable, offered) > 0;
    }

    // The extension table: extension (without the dot, letter case ignored)
    // to media type text. The dictionary itself, shared by the process; change
    // it only through addType and removeType, which lock it.
    static Dictionary MIMETypes();
    // The type for the text after the name's last "."; "application/
    // octet-stream" for a name without "." or an extension without a row.
    static ContentType getType(const QString& fileName);
    static void addType(const QString& extension, const QString& mediaType);
    static void removeType(const QString& extension);

    // The path of the icon for a directory-listing entry of this kind (an
    // extension without its dot, or "folder"), under the web server's
    // virtual root: "/" + root + "/img/pdf.png"; "/img/unknown.png" for any
    // kind without an icon.
    static QByteArray getIcon(const QString& kind);

private:
    void p_parseData(QByteArrayView data);
    void p_parseEntry(QByteArrayView entry, bool isTypePiece);
    static QString p_typeForExtension(const QString& extension); // empty when no row
};

} // namespace HTTP
