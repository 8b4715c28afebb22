/*
 * Reads collections into plain values for a form, works out what changed in them and writes only
 * that back. CollectionFormState::of() supplies the values shown; CollectionFormEdits::between()
 * compares them with the values at commit and leaves an optional unset where nothing changed.
 * store() then reads the collections afresh by id, runs applyTo() on each and writes them in one
 * transaction, so the form's own objects are not what gets stored. The functions in
 * CollectionFormFiles work without a database: they choose a search text, load a collection from a
 * form file and build one from form values.
 */
#include "ui/forms/CollectionFormEdits.h"

#include "base/AppLocalizedLists.h"
#include "core/ZNTException.h"
#include "core/ZNTXmlPlistParser.h"
#include "database/records/DBPictures.h"
#include "database/records/RecordValues.h"
#include "library/AppDatabase.h"
#include "library/AppLibraryWriter.h"
#include "library/LibraryCollections.h"

#include <QSet>
#include <cmath>

namespace {

const QString kIssn = QStringLiteral("ISSN");
const QString kComic = QStringLiteral("comic");

bool containsIgnoringCase(const QList<DBAnnotationsRef>& notes, const QString& text)
{
    return std::any_of(notes.begin(), notes.end(), [&text](const DBAnnotationsRef& note) {
        return note && note->content().compare(text, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

// --- What the form shows

double CollectionFormState::combinedRating(const QList<double>& ratings)
{
    // Unrated entries count neither in the sum nor in the divisor: 0, 4 and 5 give 9 / 2 = 4.5,
    // which becomes 5, whereas dividing by three would give 3.
    double sum = 0;
    int count = 0;
    for (const double rating : ratings) {
        if (rating > 0) {
            sum += rating;
            ++count;
        }
    }
    // A half rounds up: 2 and 3 give 3.
    return count > 0 ? std::floor(sum / count + 0.5) : 0;
}

QStringList CollectionFormState::comboRows(const QStringList& libraryValues, const QStringList& labels,
                                           const std::function<QString(const QString&)>& labelOf)
{
    QStringList rows;
    // The first spelling offered wins; a later one that differs only in letter case is dropped.
    const auto offer = [&rows](const QString& row) {
        if (!rows.contains(row, Qt::CaseInsensitive))
            rows.append(row);
    };
    // A value goes in here only if labelOf() gives it back and it matches no label. With values
    // "weekly", "Foo", "foo" and the label "Weekly", the rows are "Foo", "Weekly": the label's
    // spelling and place win over the library's.
    for (const QString& value : libraryValues)
        if (labelOf(value).compare(value, Qt::CaseInsensitive) == 0 && !labels.contains(value, Qt::CaseInsensitive))
            offer(value);
    for (const QString& label : labels)
        offer(label);
    return rows;
}

CollectionFormState CollectionFormState::of(const QList<AppBookCollectionRef>& collections,
                                            const QStringList& bookTypes, const AppLocalizedLists& lists)
{
    CollectionFormState state;
    state.combined = collections.size() > 1;
    // Appends to both lists at once, so that row i of values.notes always describes record i of
    // state.notes.
    auto addNote = [&state](const DBAnnotationsRef& note, qint64 id) {
        state.notes.append(note);
        state.values.notes.append({id, note->content()});
    };
    if (state.combined) {
        QSet<qint64> seen;
        seen.reserve(collections.size() * 20);
        QList<double> ratings;
        for (const AppBookCollectionRef& collection : collections) {
            if (!collection)
                continue;
            // A collection without a record adds no rating, but its notes are still gathered
            // below.
            if (const DBCollectionRef record = collection->collection())
                ratings.append(record->rating());
            for (const DBAnnotationsRef& note : collection->notes()) {
                if (!note)
                    continue;
                // A note not stored yet has no id to share: it is its own.
                const qint64 id = note->id();
                if (id > 0 && seen.contains(id))
                    continue;
                // Ids of 0 enter the set too, yet never match, because the test above asks for id
                // > 0 first.
                seen.insert(id);
                addNote(note, id);
            }
        }
        // Title, synopsis, identifier and the accrual labels stay empty here, since several
        // collections have no common value to show.
        state.values.rating = combinedRating(ratings);
        return state;
    }
    // value(0) gives a null reference for an empty list, so no selection ends in the empty state
    // without a separate test.
    const AppBookCollectionRef collection = collections.value(0);
    if (!collection || !collection->collection())
        return state;
    const DBCollectionRef record = collection->collection();
    CollectionFormValues& v = state.values;
    v.title = record->title();
    v.sortTitle = record->sort();
    // Only the value is shown and the identifier's type is not kept in the state. That is why an
    // unchanged identifier must not be written back: applyTo() would store it as an ISSN.
    if (const std::optional<Pair> identifier = collection->identifier())
        v.identifier = identifier->right.toString();
    v.synopsis = collection->description();
    v.policy = lists.accrualPolicyLabelForType(record->accrualPolicy());
    v.periodicity = lists.accrualPeriodLabelForType(record->accrualPeriodicity());
    v.rating = record->rating();
    for (const DBAnnotationsRef& note : collection->notes())
        if (note)
            addNote(note, note->id());
    state.hasComics = collection->existsInDB() && bookTypes.contains(kComic, Qt::CaseInsensitive);
    return state;
}

// --- What changed

bool CollectionFormEdits::isEmpty() const
{
    // The test is whether an optional is set, not what it holds: a title cleared to "" is still an
    // edit. The combined flag is a mode and does not count.
    return !title && !sortTitle && !synopsis && !identifier && !rating && !policy && !periodicity && !cover
        && !location && notesAdded.isEmpty() && notesRemoved.isEmpty() && notesEdited.isEmpty();
}

CollectionFormEdits CollectionFormEdits::between(const CollectionFormValues& shown, const CollectionFormValues& now,
                                                 bool combined, const AppLocalizedLists& lists)
{
    CollectionFormEdits edits;
    edits.combined = combined;
    // Titles are compared trimmed, so an added outer blank is no edit; synopsis and identifier are
    // compared exactly as they stand.
    if (!combined) {
        if (now.title.trimmed() != shown.title.trimmed())
            edits.title = now.title.trimmed();
        if (now.sortTitle.trimmed() != shown.sortTitle.trimmed())
            edits.sortTitle = now.sortTitle.trimmed();
        if (now.synopsis != shown.synopsis)
            edits.synopsis = now.synopsis;
        if (now.identifier != shown.identifier)
            edits.identifier = now.identifier;
    }
    // In combined mode the shown rating is an average. Ratings 2 and 3 show as 3, and leaving that
    // alone keeps 2 and 3 as they are.
    if (now.rating != shown.rating)
        edits.rating = now.rating;
    // Labels are compared, and turned into a code only after a change, so an untouched box never
    // rewrites the stored code.
    if (now.policy != shown.policy)
        edits.policy = lists.accrualPolicyTypeForLabel(now.policy);
    if (now.periodicity != shown.periodicity)
        edits.periodicity = lists.accrualPeriodTypeForLabel(now.periodicity);

    QHash<qint64, QString> shownNotes;
    for (const CollectionNoteRow& row : shown.notes)
        if (row.id > 0)
            shownNotes.insert(row.id, row.text);
    QSet<qint64> kept;
    for (const CollectionNoteRow& row : now.notes) {
        // A row without an id, or with one that was not shown, counts as new. Empty rows are
        // ignored, and texts equal but for letter case are added once.
        if (row.id <= 0 || !shownNotes.contains(row.id)) {
            const bool known = std::any_of(edits.notesAdded.begin(), edits.notesAdded.end(), [&row](const QString& t) {
                return t.compare(row.text, Qt::CaseInsensitive) == 0;
            });
            if (!row.text.isEmpty() && !known)
                edits.notesAdded.append(row.text);
            continue;
        }
        if (row.text.isEmpty())
            continue;                                // edited to empty: it goes
        kept.insert(row.id);
        if (row.text != shownNotes.value(row.id))
            edits.notesEdited.insert(row.id, row.text);
    }
    // Removal is found by absence: a stored note whose row was deleted or emptied never reached
    // kept. The last test keeps an id from being listed twice.
    for (const CollectionNoteRow& row : shown.notes)
        if (row.id > 0 && !kept.contains(row.id) && !edits.notesRemoved.contains(row.id))
            edits.notesRemoved.append(row.id);
    return edits;
}

void CollectionFormEdits::applyTo(AppBookCollection& collection, const QList<DBAnnotationsRef>& added) const
{
    const DBCollectionRef record = collection.collection();
    if (!record)
        return;
    if (!combined) {
        if (title)
            record->setTitle(*title);
        if (sortTitle)
            record->setSort(*sortTitle);
        if (synopsis)
            collection.setDescription(*synopsis);
        if (identifier)
            collection.setIdentifier(identifier->isEmpty() ? std::nullopt : std::optional<Pair>(Pair(kIssn, *identifier)));
        if (cover) {
            collection.setImage(*cover);
            // The zeroed id is also the signal by which store() sees that the picture row has to
            // go.
            if (cover->isNull())
                record->setPictureID(0);             // an emptied well: the collection has no cover any more
        }
        // The outer optional says whether the location changed, the inner reference whether there
        // is one. Each collection gets its own clone, so several never share one location record.
        if (location)
            collection.setLocation(*location ? std::dynamic_pointer_cast<DBLocation>((*location)->clone()) : nullptr);
    }
    if (rating)
        record->setRating(*rating);
    if (policy)
        record->setAccrualPolicy(*policy);
    if (periodicity)
        record->setAccrualPeriodicity(*periodicity);
    // Leaves the note list alone when no note changed, instead of setting an equal one.
    if (notesAdded.isEmpty() && notesRemoved.isEmpty() && notesEdited.isEmpty())
        return;
    QList<DBAnnotationsRef> notes;
    // Ids that belong to another collection's notes simply match nothing here, so the same edits
    // can be run over every collection in combined mode.
    for (const DBAnnotationsRef& note : collection.notes()) {
        if (!note || notesRemoved.contains(note->id()))
            continue;
        if (const auto text = notesEdited.constFind(note->id()); text != notesEdited.cend() && note->id() > 0)
            note->setContent(*text);
        notes.append(note);
    }
    // Compared with the list after removals and edits, and with notes appended just before:
    // "Signed" is skipped where "signed" remains, but added where that note was removed.
    for (const DBAnnotationsRef& note : added)
        if (note && !containsIgnoringCase(notes, note->content()))
            notes.append(note);
    collection.setNotes(notes);
}

bool CollectionFormEdits::store(AppDatabase& db, const CollectionFormEdits& edits, const QList<qint64>& ids,
                                const AppBookCollectionRef& fresh, const QList<qint64>& bookIDs,
                                QList<AppBookCollectionRef>& stored)
{
    // Cleared first, so each early return and each failure leaves the caller with an empty list.
    stored.clear();
    if (edits.isEmpty() && !fresh && bookIDs.isEmpty())
        return true;                                 // untouched: nothing to read or write
    QList<AppBookCollectionRef> targets;
    for (const qint64 id : ids) {
        const AppBookCollectionRef collection = LibraryCollections(db).collectionByID(id);
        if (!collection)
            return false;
        collection->setImage(QImage());              // the stored cover stays unless it changed
        targets.append(collection);
    }
    // targets holds everything the books are linked to, toWrite only what is saved. Without edits
    // the stored collections are linked but not written again, and so do not appear in stored.
    QList<AppBookCollectionRef> toWrite = edits.isEmpty() ? QList<AppBookCollectionRef>() : targets;
    if (fresh) {
        // A copy: a failed write leaves the form's collection as it was.
        const auto copy = std::dynamic_pointer_cast<AppBookCollection>(fresh->clone());
        if (!copy)
            return false;
        toWrite.append(copy);
        targets.append(copy);
    }
    if (toWrite.isEmpty() && bookIDs.isEmpty())
        return true;
    // Made once, ahead of the loop, so every collection receives the same note objects.
    QList<DBAnnotationsRef> added;
    for (const QString& text : edits.notesAdded)
        added.append(std::make_shared<DBAnnotations>(text, QString(DBAnnotations::kRoleNote)));
    const bool ok = AppLibraryWriter::inOneTransaction(db, [&] {
        for (const AppBookCollectionRef& collection : std::as_const(toWrite)) {
            // Has to be read before applyTo(), which may set the id to 0; the comparison after the
            // update needs the old one.
            const qint64 pictureID = collection->collection()->pictureID();
            edits.applyTo(*collection, added);
            if (!LibraryCollections(db).updateCollections(collection))
                return false;
            // An emptied well: the picture row the collection named goes too.
            if (pictureID > 0 && collection->collection()->pictureID() == 0) {
                // A record carrying nothing but the id is enough to name the row to remove.
                auto picture = std::make_shared<DBPictures>();
                picture->setId(pictureID);
                if (!db.remove(picture))
                    return false;
            }
        }
        if (bookIDs.isEmpty())
            return true;
        // Linking follows the updates because the fresh copy among the targets is not stored
        // before them. If none of the books is found, there is nothing to link and the writes
        // still stand.
        const QList<AppBookRef> books = db.bookByIDs(bookIDs);
        return books.isEmpty() || LibraryCollections(db).collectionsLinkToBooks(targets, books);
    });
    // A fresh collection comes back as the copy that was written, not as the object passed in.
    if (ok)
        stored = toWrite;
    return ok;
}

// --- Searches and form files

namespace CollectionFormFiles {

QString searchQuery(const QString& title, const QString& sortTitle, bool commandDown)
{
    if (!commandDown || sortTitle.isEmpty() || sortTitle.compare(title, Qt::CaseInsensitive) == 0)
        return title;
    QChar separator = u' ';
    // The order of this list decides, not the position in the text: "Smith-Jones, A" is cut at the
    // comma and gives "Smith-Jones". "Dune Saga" has none of the three and gives "Dune"; a single
    // word comes back whole.
    for (const char16_t candidate : {u',', u';', u'-'}) {
        if (sortTitle.contains(candidate)) {
            separator = candidate;
            break;
        }
    }
    return sortTitle.section(separator, 0, 0);
}

AppBookCollectionRef readForm(const FolderItem& file)
{
    if (file.isNull() || file.extension().compare(AppBookCollection::kExtension, Qt::CaseInsensitive) != 0)
        return nullptr;
    ZNTCoreLib::ZNTXmlPlistParser reader(file);      // a missing file reads as invalid
    const Dictionary root = Dictionary::fromVariant(reader.data());
    if (!reader.isValid() || root.isNull())
        return nullptr;
    auto collection = std::make_shared<AppBookCollection>(QString());
    try {
        collection->deserialize(root);
    } catch (const ZNTCoreLib::ZNTException&) {
        return nullptr;                              // a value of the wrong kind
    }
    // Deserializing can also fail without throwing, so the collection's own error state is checked
    // as well.
    if (collection->error() != 0 || !collection->isValid())
        return nullptr;
    // The collection leaves the rating out of what it reads; the form
    // shows the rating its file keeps.
    const QString rating = QStringLiteral("rating");
    // A file without the key leaves the rating as the new collection has it.
    if (root.hasKey(rating))
        collection->collection()->setRating(RecordValues::real(root.value(rating)));
    return collection;
}

AppBookCollectionRef formCollection(const CollectionFormValues& values, const QImage& cover,
                                    const DBLocationRef& location, const AppLocalizedLists& lists)
{
    auto collection = std::make_shared<AppBookCollection>(values.title.trimmed());
    const DBCollectionRef record = collection->collection();
    record->setSort(values.sortTitle.trimmed());
    if (!values.synopsis.isEmpty())
        collection->setDescription(values.synopsis);
    if (!values.identifier.isEmpty())
        collection->setIdentifier(Pair(kIssn, values.identifier));
    collection->setImage(cover);
    // Cloned, so the built collection does not share its location record with the caller.
    collection->setLocation(location ? std::dynamic_pointer_cast<DBLocation>(location->clone()) : nullptr);
    if (values.rating > 0)
        record->setRating(values.rating);
    record->setAccrualPeriodicity(lists.accrualPeriodTypeForLabel(values.periodicity));
    record->setAccrualPolicy(lists.accrualPolicyTypeForLabel(values.policy));
    QList<DBAnnotationsRef> notes;
    // Every note becomes a new record made from its text; the row ids are not carried over, so the
    // library's own note records are not involved.
    for (const CollectionNoteRow& row : values.notes)
        if (!row.text.isEmpty())
            notes.append(std::make_shared<DBAnnotations>(row.text, QString(DBAnnotations::kRoleNote)));
    collection->setNotes(notes);
    return collection;
}

} // namespace CollectionFormFiles
