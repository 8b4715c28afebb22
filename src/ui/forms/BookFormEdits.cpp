/*
 * Compares two readings of the book form and writes only the differences into a book's record.
 * between() fills one optional per changed field, turning typed text into names, pairs, codes or a
 * date on the way, and applyTo() skips each optional left unset. For several books the lists
 * travel as differences instead: missingFrom() finds what was added and removed, and merged()
 * replays that on each book's own list. between() does not set the cover or the citation data, so
 * the caller adds them before applyTo(). The step that gathers what several books share is
 * separate and changes no book.
 */
#include "ui/forms/BookFormEdits.h"

#include "base/AppLocalizedLists.h"
#include "database/records/DBResource.h"
#include "ebook/record/ZNTEBook.h"
#include "model/book/AppBookFolder.h"

#include <QSet>
#include <cmath>

namespace {

bool holds(const QStringList& list, const QString& text)
{
    return list.contains(text, Qt::CaseInsensitive);
}

// A box's text for a book: what differs, trimmed; in combined mode an
// empty box changes nothing.
std::optional<QString> changedText(const QString& shown, const QString& now, bool combined)
{
    // Outer spaces are no edit, but letter case is: "Novel" to "novel" gives a value. In single
    // mode an emptied box returns an empty string, which clears the field, unlike nullopt, which
    // leaves it alone.
    const QString text = now.trimmed();
    if (text == shown.trimmed() || (combined && text.isEmpty()))
        return std::nullopt;
    return text;
}

} // namespace

BookFormCommon BookFormCommon::of(const QList<AppBookRef>& books)
{
    BookFormCommon common;
    QSet<QString> seenKeywords;
    QSet<QString> seenNotes;
    // The set holds case-folded forms for the lookup while the list keeps the first spelling met:
    // "Poetry" then "poetry" shows "Poetry".
    const auto appendOnce = [](QStringList& list, QSet<QString>& seen, const QString& entry) {
        if (!seen.contains(entry.toCaseFolded())) {
            seen.insert(entry.toCaseFolded());
            list.append(entry);
        }
    };
    bool first = true;
    bool typeShared = true;
    bool ratingShared = true;
    for (const AppBookRef& book : books) {
        const ZNTEBookLib::ZNTEBookRef record = book ? book->book() : nullptr;
        const QString type = record ? record->type() : QString();
        // The first book sets the values the others are measured against, so common.type holds a
        // value by the time the other branch dereferences it. An empty list of books leaves both
        // unset.
        if (first) {
            common.type = type;
            if (record)
                common.rating = record->rating();
            first = false;
        } else {
            typeShared = typeShared && type.compare(*common.type, Qt::CaseInsensitive) == 0;
            ratingShared = ratingShared && record && common.rating && record->rating() == *common.rating;
        }
        // Skipped only after type and rating were judged: a book without a record counts as having
        // an empty type and no rating, so it can still break the agreement.
        if (!record)
            continue;
        for (const QString& keyword : record->keywords())
            appendOnce(common.keywords, seenKeywords, keyword);
        for (const QString& note : record->annotations())
            appendOnce(common.notes, seenNotes, note);
    }
    if (!typeShared)
        common.type.reset();
    if (!ratingShared)
        common.rating.reset();
    return common;
}

QStringList BookFormEdits::authorsFromText(const QString& text)
{
    QChar separator = QLatin1Char(';');
    // The first separator found in this order is the only one used: "Doe, Jane; Roe & Sons" gives
    // "Doe, Jane" and "Roe & Sons". Text with none of them is one name.
    for (const QChar candidate : {QLatin1Char(';'), QLatin1Char('&'), QLatin1Char('|')}) {
        if (text.contains(candidate)) {
            separator = candidate;
            break;
        }
    }
    QStringList names;
    for (const QString& part : text.split(separator)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QList<Pair> BookFormEdits::identifiersFromRows(const QStringList& rows)
{
    QList<Pair> pairs;
    for (const QString& row : rows) {
        const qsizetype colon = row.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        // Later colons stay in the value and spaces are kept: "a:b:c" gives "a" and "b:c".
        pairs.append(Pair(row.left(colon), row.mid(colon + 1)));
    }
    return pairs;
}

QStringList BookFormEdits::missingFrom(const QStringList& a, const QStringList& b)
{
    QStringList missing;
    // Since case is ignored, respelling "Poetry" as "poetry" is neither an addition nor a removal.
    for (const QString& entry : a)
        if (!holds(b, entry) && !holds(missing, entry))
            missing.append(entry);
    return missing;
}

QStringList BookFormEdits::merged(const QStringList& list, const QStringList& added, const QStringList& removed)
{
    // Removal comes first, then additions at the end: A, B with "a" removed and "b", C added gives
    // B, C.
    QStringList result;
    for (const QString& entry : list)
        if (!holds(removed, entry))
            result.append(entry);
    for (const QString& entry : added)
        if (!holds(result, entry))
            result.append(entry);
    return result;
}

BookFormEdits BookFormEdits::between(const BookFormValues& shown, const BookFormValues& now, bool combined,
                                     const AppLocalizedLists& lists)
{
    BookFormEdits edits;
    edits.combined = combined;
    // The boxes every book takes.
    if (now.authors.trimmed() != shown.authors.trimmed()) {
        // Text made only of separators and spaces yields no names, and the authors then stay as
        // they are.
        const QStringList names = authorsFromText(now.authors);
        if (!names.isEmpty())
            edits.authors = names;
    }
    edits.collection = changedText(shown.collection, now.collection, combined);
    edits.genre = changedText(shown.genre, now.genre, combined);
    edits.publisher = changedText(shown.publisher, now.publisher, combined);
    if (const auto language = changedText(shown.language, now.language, combined))
        edits.language = language->isEmpty() ? QString() : lists.abbreviatedLanguageName(*language);
    if (const auto type = changedText(shown.type, now.type, combined))
        edits.type = type->isEmpty() ? QString() : lists.bookTypeForLabel(*type);
    // A field that shows no number (ratings that differ) writes nothing until one is given.
    if (now.rating && now.rating != shown.rating)
        edits.rating = *now.rating;

    // Returns before the single-book fields, so no book in a group can receive another's title,
    // date or identifiers.
    if (combined) {
        edits.keywordsAdded = missingFrom(now.keywords, shown.keywords);
        edits.keywordsRemoved = missingFrom(shown.keywords, now.keywords);
        edits.notesAdded = missingFrom(now.notes, shown.notes);
        edits.notesRemoved = missingFrom(shown.notes, now.notes);
        return edits;
    }

    // Compared exactly, unlike in combined mode: a new order or a change of case replaces the
    // list.
    if (now.keywords != shown.keywords)
        edits.keywords = now.keywords;
    if (now.notes != shown.notes)
        edits.notes = now.notes;
    if (now.identifiers != shown.identifiers)
        edits.identifiers = identifiersFromRows(now.identifiers);
    const QString title = now.title.trimmed();
    if (title != shown.title.trimmed() && !title.isEmpty())
        edits.title = title;
    if (now.sortTitle.trimmed() != shown.sortTitle.trimmed())
        edits.sortTitle = now.sortTitle.trimmed();
    if (now.source != shown.source)
        edits.source = now.source;
    if (now.synopsis != shown.synopsis)
        edits.synopsis = now.synopsis;
    if (const QString date = now.date.trimmed(); date != shown.date.trimmed()) {
        if (date.isEmpty())
            edits.dateRemoved = true;
        else if (const auto read = ZNTEBookLib::PublicationDate::parse(date))
            edits.date = *read;
        else
            edits.dateRefused = true;
    }
    // A negative index means none is given, so going from 3 to -1 writes nothing; 0 is a valid
    // index.
    if (now.collectionIndex != shown.collectionIndex && now.collectionIndex >= 0)
        edits.collectionIndex = now.collectionIndex;
    return edits;
}

void BookFormEdits::applyTo(AppBook& book) const
{
    const ZNTEBookLib::ZNTEBookRef record = book.book();
    if (!record)
        return;
    if (title)
        record->setTitle(*title);
    if (source)
        record->setSource(*source);
    if (synopsis)
        record->setSynopsis(*synopsis);
    if (date)
        record->setPubblicationDate(*date);
    else if (dateRemoved)
        record->removePubblicationDate();
    if (collectionIndex)
        record->setIndexInOwnerCollection(*collectionIndex);
    if (rating)
        record->setRating(*rating);
    if (authors)
        record->setAuthors(*authors);
    if (collection)
        record->setOwnerCollection(*collection);
    if (genre)
        record->setCategory(*genre);
    if (language)
        record->setLanguage(*language);
    if (publisher)
        record->setPublisher(*publisher);
    if (type)
        record->setType(*type);
    if (citationData)
        record->setCitationData(*citationData);
    // A whole list takes precedence. The differences are merged into this book's own notes, so
    // books with different notes keep them.
    if (notes)
        record->setAnnotations(*notes);
    else if (!notesAdded.isEmpty() || !notesRemoved.isEmpty())
        record->setAnnotations(merged(record->annotations(), notesAdded, notesRemoved));
    if (keywords)
        record->setKeywords(*keywords);
    else if (!keywordsAdded.isEmpty() || !keywordsRemoved.isEmpty())
        record->setKeywords(merged(record->keywords(), keywordsAdded, keywordsRemoved));
    if (identifiers)
        record->setIdentifiers(*identifiers);
    if (cover)
        record->setCover(cover->isNull() ? std::nullopt : AppBookFolder::coverJPEGBytes(*cover));
    // Must come after the title and language are written, because the computed form reads both
    // from the record. If neither was edited, the stored ones serve.
    if (sortTitle) {
        const DBResourceRef resource = book.resource();
        resource->setSort(sortTitle->isEmpty() ? AppBook::adjustTitleForSort(record->title(), record->language())
                                               : *sortTitle);
    }
}
