/*
 * Builds picture addresses from an identifier kind, a value and a size by joining text; nothing is
 * downloaded here. The two public builders turn away kind 0, choose the segment and leave the rest
 * to picturePath, so book and author addresses differ only in their folder and in the kinds that
 * get a segment.
 */
#include "webservices/openlibrary/ZNTOpenLibraryLib.h"

#include "webservices/catalogue/CatalogueService.h"
#include "webservices/core/ZNTWebServiceUtilities.h"

namespace ZNTOpenLibraryLib {

namespace {

// With a base B, folder "b", segment "isbn", value "123" and size 3 the result is
// B/b/isbn/123-L.jpg. The base is joined with a "/", so it is expected without one at its end.
QString picturePath(const QString& coversBase, const char* folder, const QString& segment, const QString& value, qint64 size)
{
    if (value.isEmpty() || coversBase.isEmpty())
        return QString();
    return coversBase + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + segment + QLatin1Char('/')
           + ZNTWebServiceUtilities::pathSegment(value) + QLatin1Char('-') + pp_sizeLetter(size) + QStringLiteral(".jpg");
}

} // namespace

QString coversAddress()
{
    return WebCatalogue::serviceAddress(QStringLiteral("openlibrary"), QStringLiteral("covers"));
}

QString pp_coverSegment(olibIdentifierTypes kind)
{
    switch (kind) {
    case olibIdentifierTypes::oclc: return QStringLiteral("oclc");
    case olibIdentifierTypes::isbn: return QStringLiteral("isbn");
    case olibIdentifierTypes::pictureId: return QStringLiteral("id");
    case olibIdentifierTypes::olid: return QStringLiteral("olid");
    case olibIdentifierTypes::lccn: return QStringLiteral("lccn");
    case olibIdentifierTypes::goodreads: return QStringLiteral("goodreads");
    case olibIdentifierTypes::librarything: return QStringLiteral("librarything");
    }
    // Reached only by a number cast to the enumeration that matches none of its names.
    return QString();
}

QString pp_sizeLetter(qint64 size)
{
    switch (size) {
    case 1: return QStringLiteral("S");
    case 3: return QStringLiteral("L");
    default: return QStringLiteral("M");
    }
}

QString pp_imageCoverURL(olibIdentifierTypes kind, const QString& value, qint64 size, const QString& coversBase)
{
    // No enumerator has the value 0, but the type can hold it, hence the comparison as a number.
    if (qint64(kind) == 0)
        return QString();
    return picturePath(coversBase, "b", pp_coverSegment(kind), value, size);
}

QString pp_authorCoverURL(olibIdentifierTypes kind, const QString& value, qint64 size, const QString& coversBase)
{
    if (qint64(kind) == 0)
        return QString();
    const bool known = kind == olibIdentifierTypes::pictureId || kind == olibIdentifierTypes::olid;
    return picturePath(coversBase, "a", known ? pp_coverSegment(kind) : QString(), value, size);
}

} // namespace ZNTOpenLibraryLib
