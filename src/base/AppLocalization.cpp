#include "base/AppLocalization.h"

#include <QStringList>

namespace AppLocalization {

namespace {

struct TypeRow {
    const char* itemTypes; // the service's types, separated by ","
    const char* code;      // the book-type code
};

// Frozen: the codes are stored in libraries as book types.
const TypeRow kDoiTypes[] = {
    {"article,article-journal,journal-article", "jrnalart"},
    {"article-magazine,magazine-article", "mzineart"},
    {"article-newspaper,newspaper-article", "newspprart"},
    {"book", "monogrph"},
    {"chapter", "monogrphchp"},
    {"legislation", "legex"},
    {"personal_communication,manuscript", "manscrpt"},
    {"pamphlet", "phmpl"},
    {"paper-conference,conference-paper", "confpaper"},
    {"patent", "patent"},
    {"post,post-weblog,weblog-post", "blgpst"},
    {"review-book,book-review", "anthlgy"},
    {"thesis", "thesis"},
    {"webpage", "webpage"},
};

const TypeRow kSpringerTypes[] = {
    {"article,article-journal,journal-article,originalpaper", "jrnalart"},
    {"book", "monogrph"},
    {"chapter", "monogrphchp"},
    {"paper-conference,conference-paper", "confpaper"},
    {"review-book,book-review", "anthlgy"},
};

template <std::size_t N>
QString mapType(const TypeRow (&table)[N], const QString& itemType)
{
    for (const TypeRow& row : table) {
        const QStringList types = QString::fromLatin1(row.itemTypes).split(QLatin1Char(','));
        if (types.contains(itemType, Qt::CaseInsensitive))
            return QString::fromLatin1(row.code);
    }
    return itemType;
}

} // namespace

QString spotlightQueryForEBooks()
{
    return QStringLiteral("(kMDItemFSName== '*.epub' || kMDItemFSName== '*.odt' || kMDItemFSName== '*.mobi' || "
                          "kMDItemFSName== '*.azw*' || kMDItemFSName== '*.dj*' || kMDItemFSName== '*.chm*' || "
                          "kMDItemFSName== '*.lit*')");
}

QString spotlightQueryForPDF()
{
    return QStringLiteral("kMDItemFSName == '*.pdf'");
}

QString spotlightQueryForComics()
{
    return QStringLiteral("(kMDItemFSName == '*.cbr' || kMDItemFSName == '*.cbz' || kMDItemFSName == '*.cb7')");
}

QString createSpotlightQuery(wellKnownImportLocations location)
{
    switch (location) {
    case wellKnownImportLocations::SpotlightEBooks: return spotlightQueryForEBooks();
    case wellKnownImportLocations::SpotlightPDF: return spotlightQueryForPDF();
    case wellKnownImportLocations::SpotlightComics: return spotlightQueryForComics();
    default: return QString();
    }
}

QString createSpotlightQuery(qint64 location)
{
    return createSpotlightQuery(wellKnownImportLocations(location));
}

QString doiItemTypeToAppLabelType(const QString& itemType)
{
    return mapType(kDoiTypes, itemType);
}

QString springerItemTypeToAppLabelType(const QString& itemType)
{
    return mapType(kSpringerTypes, itemType);
}

QString ieeeItemTypeToAppLabelType(ZNTIEEEXPloreLib::ieeeContentsTypes kind)
{
    using ZNTIEEEXPloreLib::ieeeContentsTypes;
    switch (kind) {
    case ieeeContentsTypes::Journals: return QStringLiteral("jrnalart");
    case ieeeContentsTypes::Conferences: return QStringLiteral("confpaper");
    case ieeeContentsTypes::Books: return QStringLiteral("monogrph");
    case ieeeContentsTypes::Courses: return QStringLiteral("anthlgy");
    case ieeeContentsTypes::Standards: return QStringLiteral("techrprt");
    default: return QStringLiteral("docm");
    }
}

QString ieeeItemTypeToAppLabelType(qint64 kind)
{
    return ieeeItemTypeToAppLabelType(ZNTIEEEXPloreLib::ieeeContentsTypes(kind));
}

} // namespace AppLocalization
