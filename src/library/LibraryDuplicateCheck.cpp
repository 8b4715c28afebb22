// LibraryDuplicateCheck: possible duplicates of a book about to be imported.
#include "library/LibraryContributors.h"
#include "library/LibraryDuplicateCheck.h"

#include "library/AppDatabase.h"
#include "library/LikePattern.h"
#include "library/TextIndexQuery.h"

using namespace ZNTDatabaseLib;

namespace {

// Both limits are exclusive: a difference of 3 words, or a word moved by 3
// places, no longer counts.
constexpr int kMaxWordCountDifference = 3;
constexpr int kMaxWordDistance = 3;
constexpr double kMinMatchingShare = 0.6;            // must be exceeded

// Lower case, split at every single blank: two blanks give an empty word,
// punctuation stays with its word.
QStringList wordsOf(const QString& title)
{
    return title.toLower().split(QLatin1Char(' '));
}

int matchingWords(const QStringList& newWords, const QStringList& storedWords)
{
    if (newWords.join(QLatin1Char(' ')) == storedWords.join(QLatin1Char(' ')))
        return int(newWords.size());
    if (std::abs(newWords.size() - storedWords.size()) >= kMaxWordCountDifference)
        return 0;
    int matches = 0;
    for (qsizetype j = 0; j < newWords.size(); ++j) {
        const qsizetype p = storedWords.indexOf(newWords.at(j));
        if (p >= 0 && std::abs(p - j) < kMaxWordDistance)
            ++matches;
    }
    return matches;
}

} // namespace

QList<AppBookRef> LibraryDuplicateCheck::possibleDuplicates(const ZNTEBookLib::ZNTEBookRef& book)
{
    QList<AppBookRef> duplicates;
    if (!mLibrary.isValid() || !book)
        return duplicates;
    const QString title = book->title();
    if (title.isEmpty())
        return duplicates;

    // Stored titles that contain the whole new title, letter case of ASCII
    // aside; "%" and "_" in a title are characters, not wildcards. The text
    // index, when it can answer, finds every such row (it folds more letter
    // case, never less) and LIKE then keeps exactly those; in id order, as a
    // scan of the table finds them.
    QString sql = QString(QStringLiteral("SELECT id,title from resource WHERE title LIKE ? ") + LikePattern::kEscape);
    QVariantList values = {LikePattern::containing(title)};
    if (mLibrary.hasSearchIndex() && pp_indexCanFind(title)) {
        sql += QStringLiteral(" AND id IN (SELECT rowid from resource_search WHERE resource_search MATCH ?) ORDER BY id");
        values.append(QString(QStringLiteral("title : ") + pp_indexPhrase(title)));
    }
    const ZNTDBStorableList rows = mLibrary.connection().fetch(sql, values);
    const QStringList newWords = wordsOf(title);
    const QStringList authors = book->authors();
    for (const ZNTDBStorableRef& row : rows) {
        const qint64 id = row->data().value(QStringLiteral("id")).toLongLong();
        const QStringList storedWords = wordsOf(row->data().value(QStringLiteral("title")).toString());
        const double share = double(matchingWords(newWords, storedWords)) / double(newWords.size());
        if (share <= kMinMatchingShare)
            continue;
        if (!authors.isEmpty()) {
            // Names are compared whole (letter case aside): not trimmed,
            // split or reordered.
            const QStringList stored = LibraryContributors(mLibrary).p_contributors(QStringLiteral("aut"), id);
            const bool shared = std::any_of(stored.begin(), stored.end(), [&](const QString& name) {
                return authors.contains(name, Qt::CaseInsensitive);
            });
            if (!shared)
                continue;
        }
        // A book gone since the title query is left out.
        if (const AppBookRef duplicate = mLibrary.bookByID(id))
            duplicates.append(duplicate);
    }
    return duplicates;
}
