/*
 * Works in two steps: changesFrom filters a found record into optionals, and applyTo writes those
 * that are set. The rules on what counts therefore sit in the first step, and applyTo tests for
 * presence alone. Identifiers take another path, since merging needs the target's own list: they
 * travel unfiltered and are merged at the moment of writing.
 */
#include "ui/shared/FoundRecordRule.h"

#include "model/book/AppModelEnvironment.h"

#include <QSet>

namespace FoundRecordRule {

namespace {

// Both halves are lowered and joined, so ("ISBN", "978X") and ("isbn", "978x") give the same key,
// "isbn:978x".
QString identifierKey(const Pair& identifier)
{
    return identifier.left.toString().toLower() + QLatin1Char(':') + identifier.right.toString().toLower();
}

} // namespace

QList<Pair> mergedIdentifiers(const QList<Pair>& own, const QList<Pair>& found)
{
    // The book's own list is kept whole, even with duplicates in it; just the found ones are
    // tested. Own isbn:1 with found ISBN:1, doi:2 and DOI:2 gives isbn:1 and doi:2, because each
    // accepted key joins the set and the first spelling stays.
    QList<Pair> merged = own;
    QSet<QString> keys;
    for (const Pair& identifier : own)
        keys.insert(identifierKey(identifier));
    for (const Pair& identifier : found) {
        if (!keys.contains(identifierKey(identifier))) {
            keys.insert(identifierKey(identifier));
            merged.append(identifier);
        }
    }
    return merged;
}

std::optional<QString> bookTypeCode(const QString& type)
{
    if (type.isEmpty())
        return std::nullopt;
    // Without an environment no type can be recognised, so the found one is dropped and the book
    // keeps its own.
    const auto environment = AppModelEnvironment::shared();
    if (!environment)
        return std::nullopt;
    const AppLocalizedLists& lists = environment->localizedLists();
    // Labels are tried before codes: a label in any letter case is translated to its code, while a
    // string that is already a code is returned as it came.
    if (lists.bookTypes().contains(type, Qt::CaseInsensitive))
        return lists.bookTypeForLabel(type);
    if (lists.hasBookType(type))
        return type;
    return std::nullopt;
}

Changes changesFrom(const ZNTEBookLib::ZNTEBook& found)
{
    Changes changes;
    if (!found.title().isEmpty())
        changes.title = found.title();
    if (!found.authors().isEmpty())
        changes.authors = found.authors();
    if (!found.publisher().isEmpty())
        changes.publisher = found.publisher();
    // Taken over untested, as applyTo checks for a date before writing it.
    changes.date = found.pubblicationDate();
    if (found.synopsis().size() > 1)
        changes.synopsis = found.synopsis();
    if (!found.ownerCollection().isEmpty()) {
        changes.collection = found.ownerCollection();
        // Index 0 is valid and a negative one counts as none. Nesting the test here keeps an index
        // from being set without its collection.
        if (found.indexInOwnerCollection() >= 0)
            changes.indexInCollection = found.indexInOwnerCollection();
    }
    if (!found.category().isEmpty())
        changes.genre = found.category();
    if (!found.language().isEmpty())
        changes.language = found.language();
    changes.typeCode = bookTypeCode(found.type());
    if (found.numberOfPages() > 0)
        changes.pages = found.numberOfPages();
    // The found record's location is what ends up as the target's source.
    if (!found.location().isEmpty())
        changes.source = found.location();
    if (!found.keywords().isEmpty())
        changes.keywords = found.keywords();
    if (!found.annotations().isEmpty())
        changes.notes = found.annotations();
    if (!found.citationData().isEmpty())
        changes.citationData = found.citationData();
    if (!found.audience().isEmpty())
        changes.audience = found.audience();
    changes.identifiers = found.identifiers();
    return changes;
}

void applyTo(ZNTEBookLib::ZNTEBook& target, const ZNTEBookLib::ZNTEBook& found)
{
    const Changes changes = changesFrom(found);
    if (changes.title)
        target.setTitle(*changes.title);
    if (changes.authors)
        target.setAuthors(*changes.authors);
    // Needs no condition: the merge starts from the target's own identifiers, so an empty found
    // list writes back the same ones.
    target.setIdentifiers(mergedIdentifiers(target.identifiers(), changes.identifiers));
    if (changes.publisher)
        target.setPublisher(*changes.publisher);
    if (changes.date)
        target.setPubblicationDate(changes.date);
    if (changes.synopsis)
        target.setSynopsis(*changes.synopsis);
    if (changes.collection) {
        target.setOwnerCollection(*changes.collection);
        if (changes.indexInCollection)
            target.setIndexInOwnerCollection(*changes.indexInCollection);
    }
    if (changes.genre)
        target.setCategory(*changes.genre);
    if (changes.language)
        target.setLanguage(*changes.language);
    if (changes.typeCode)
        target.setType(*changes.typeCode);
    if (changes.pages)
        target.setNumberOfPages(*changes.pages);
    if (changes.source)
        target.setSource(*changes.source);
    if (changes.keywords)
        target.setKeywords(*changes.keywords);
    if (changes.notes)
        target.setAnnotations(*changes.notes);
    if (changes.citationData)
        target.setCitationData(*changes.citationData);
    if (changes.audience)
        target.setAudience(*changes.audience);
}

} // namespace FoundRecordRule
