/*
 * Picks a library's dominant language from its statistics, splits typed text into values and
 * builds the quoted terms of a web search. The library form of bookDefaultLanguage reads the
 * shares and passes them to the list form, which holds the rule. webSearchTerms puts its values
 * through quotedTerm. No state is kept between calls.
 */
#include "services/AppSearchTerms.h"

#include "core/Pair.h"
#include "core/SystemBridges.h"
#include "library/AppDatabase.h"
#include "library/LibraryStatistics.h"

namespace AppSearchTerms {

namespace {

constexpr double kDominantShare = 55.0; // percent of all books, strictly above

} // namespace

QString bookDefaultLanguage(AppDatabase* library)
{
    if (!library)
        return ZNTCoreLib::OSSystemLanguage();
    return bookDefaultLanguage(LibraryStatistics(library->connection()).languagesStatistics());
}

QString bookDefaultLanguage(const QList<Pair>& shares)
{
    for (const Pair& entry : shares) {
        if (entry.right.toDouble() <= kDominantShare)
            continue;
        const QString language = entry.left.toString();
        return language.isEmpty() ? ZNTCoreLib::OSSystemLanguage() : language;
    }
    return ZNTCoreLib::OSSystemLanguage();
}

QStringList multiValuesStringToArray(const QString& text)
{
    if (text.isEmpty())
        return {};
    QChar separator = QLatin1Char(';');
    // The first candidate present wins, whatever its position: "a, b & c" splits at the ampersand
    // into "a, b" and "c".
    for (const char candidate : {'&', ',', '|'}) {
        if (text.contains(QLatin1Char(candidate))) {
            separator = QLatin1Char(candidate);
            break;
        }
    }
    QStringList values = text.split(separator);
    for (QString& value : values)
        value = value.trimmed();
    return values;
}

QStringList webSearchTerms(const WebSearchBook& book)
{
    QStringList terms;
    const bool seriesComic = book.typeKey == QLatin1String("comic") && !book.collection.isEmpty();
    bool numbered = false;
    if (seriesComic) {
        terms << quotedTerm(book.collection);
        if (book.number > 0) {
            terms << quotedTerm(QString::number(book.number));
            numbered = true;
        }
    }
    // A comic with a series but no number above 0 comes here too and gives series and title.
    if (!numbered && (book.keepEmptyTitle || !book.title.isEmpty()))
        terms << quotedTerm(book.title);
    if (!book.publisher.isEmpty())
        terms << quotedTerm(book.publisher);
    if (!seriesComic && !book.authors.isEmpty())
        terms << quotedTerm(book.authors.first());
    return terms;
}

QString quotedTerm(const QString& value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

} // namespace AppSearchTerms
