#pragma once
// What the collection form shows and what the person changed in it, as
// values apart from the form's controls.
//
// CollectionFormState::of() gives what the form shows for its collections:
//  - none: every field empty, rating 0;
//  - one: its fields, its identifier's value whatever its type, its accrual
//    codes as their labels (a code without a label as it is), its notes;
//  - several (combined): only the rating, the whole number nearest to the
//    average of the ratings above 0 (a half rounds up; 0 when none is
//    rated), and the notes of all of them, each note record once (two
//    records of equal text are two notes).
// hasComics: one stored collection among whose books is a "comic".
//
// CollectionFormEdits::between() keeps only what differs between the values
// shown and the values at commit, and applyTo() writes only that:
//  1. Single mode: title and sort title trimmed; the identifier typed is
//     stored as ("ISSN", text as typed), an emptied one removed, an
//     unchanged one (whatever its type) left alone; a rating changed to 0 is
//     stored.
//  2. Combined mode: only the rating, the status and the periodicity, each
//     when changed, go to every collection; a note added goes to every
//     collection that lacks it (letter case ignored), a note removed leaves
//     every collection that held it, the others' notes stay.
//  3. A note edited in place keeps its record with the new text; edited to
//     empty, it goes.
//  4. Status and periodicity are stored as the type code of their label, a
//     text that is no label as typed.
// store() runs on the library's writer: it reads the collections itself,
// applies the edits, stores them and links the books, in one transaction.
//
// Pure values: any thread; applyTo() and store() use their arguments on the
// caller's thread.

#include "core/FolderItem.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBLocation.h"
#include "model/book/AppBookCollection.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class AppDatabase;
class AppLocalizedLists;

// One row of the notes list: its note record's id (0 for a note not stored
// yet) and the row's text.
struct CollectionNoteRow {
    qint64 id = 0;
    QString text;
    bool operator==(const CollectionNoteRow& other) const = default;
};

// The form's fields as text, the way it reads them.
struct CollectionFormValues {
    QString title;
    QString sortTitle;
    QString identifier;                              // the ISSN field
    QString synopsis;                                // the description editor's text
    QString policy;                                  // as shown: a label
    QString periodicity;
    double rating = 0;
    QList<CollectionNoteRow> notes;

    bool operator==(const CollectionFormValues& other) const = default;
};

struct CollectionFormState {
    CollectionFormValues values;
    QList<DBAnnotationsRef> notes;                   // the records of values.notes, in row order
    bool combined = false;
    bool hasComics = false;

    // bookTypes: the book types of the one collection's books (as the
    // library lists them); not looked at otherwise.
    static CollectionFormState of(const QList<AppBookCollectionRef>& collections, const QStringList& bookTypes,
                                  const AppLocalizedLists& lists);
    // The rounded average of the ratings above 0; 0 when there is none.
    static double combinedRating(const QList<double>& ratings);
    // The rows of a status or periodicity box: the library's own values
    // that have no label of their own (labelOf gives the value back), in
    // their order, then the labels; no row twice (letter case ignored).
    static QStringList comboRows(const QStringList& libraryValues, const QStringList& labels,
                                 const std::function<QString(const QString& value)>& labelOf);
};

struct CollectionFormEdits {
    bool combined = false;
    std::optional<QString> title;                    // trimmed
    std::optional<QString> sortTitle;                // trimmed
    std::optional<QString> synopsis;
    std::optional<QString> identifier;               // as typed; empty: removed
    std::optional<double> rating;
    std::optional<QString> policy;                   // a code (rule 4)
    std::optional<QString> periodicity;
    std::optional<QImage> cover;                     // set by the form; null: the well emptied
    std::optional<DBLocationRef> location;           // set by the form; none: removed
    QStringList notesAdded;
    QList<qint64> notesRemoved;
    QHash<qint64, QString> notesEdited;              // record id: its new text

    bool isEmpty() const;
    static CollectionFormEdits between(const CollectionFormValues& shown, const CollectionFormValues& now,
                                       bool combined, const AppLocalizedLists& lists);
    // Writes the edits into collection; added holds one note record per
    // text of notesAdded, shared by every collection they go to.
    void applyTo(AppBookCollection& collection, const QList<DBAnnotationsRef>& added) const;

    // On the writer's connection: the stored collections of ids read, the
    // edits applied and written; a collection not stored yet (fresh) written
    // whole with the edits applied; then bookIDs linked to every one of
    // them. All in one transaction: false, with nothing written, when a
    // write failed or a collection is gone. stored: what was written, in
    // the order of ids then fresh; empty when there was nothing to write.
    static bool store(AppDatabase& db, const CollectionFormEdits& edits, const QList<qint64>& ids,
                      const AppBookCollectionRef& fresh, const QList<qint64>& bookIDs,
                      QList<AppBookCollectionRef>& stored);
};

namespace CollectionFormFiles {

// The text the web searches look for: with the Command key down and a sort
// title that is not empty and differs from the title (letter case
// ignored), the sort title up to the first of ",", ";", "-" it holds, else
// up to its first blank; otherwise the title as typed.
QString searchQuery(const QString& title, const QString& sortTitle, bool commandDown);

// The collection a form file holds; none when file is not a collection
// form (another extension, unreadable, a value of the wrong kind).
AppBookCollectionRef readForm(const FolderItem& file);

// A collection of its own holding the values (what a form file keeps):
// titled with the trimmed title ("Untitled Collection" when empty), the
// trimmed sort title, the identifier ("ISSN", as typed) when not empty, the
// rating when above 0, the accrual codes of the labels, one note per row
// text that is not empty, cover and location as given.
AppBookCollectionRef formCollection(const CollectionFormValues& values, const QImage& cover,
                                    const DBLocationRef& location, const AppLocalizedLists& lists);

} // namespace CollectionFormFiles
