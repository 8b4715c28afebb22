#pragma once
// BookFormEdits: what the person changed in the book form, as values apart
// from the form's controls, so that a writer thread applies them to books it
// read itself. The form takes a BookFormValues of its controls when it has
// filled them ("shown") and another when the person commits ("now");
// between() keeps only what differs, and applyTo() writes only that:
//  1. A field whose control reads as it was shown is never written (a lossy
//     mapping, a language shown by its name, a partial date, a computed sort
//     title, never rewrites what is stored).
//  2. Single mode: the lists, when changed, replace the book's lists; an
//     identifier row is cut at its first colon (type, value; a row without
//     one is left out).
//  3. Combined mode: the single-book fields are never written; an empty box
//     and the rating as shown change no book; keywords and notes added are
//     given to every book that lacks them, those removed leave every book
//     that has them (letter case ignored), each book's others staying.
//  4. Authors read as typed: split at ";", else "&", else "|", each name
//     trimmed, empty names dropped; a comma never splits ("Doe, Jane").
//     An empty authors box leaves the authors as they are.
//  5. A type is stored as its type code when the text is the label of a
//     known type, else as typed; a language as its code, else as typed.
//  6. An emptied sort title is computed from the new title and the
//     language (the one chosen in the form, else the book's).
//  7. The date as typed: a year, a year and month or a day is stored at
//     that precision; an emptied field removes the date; any other text
//     stores nothing and marks the edits refused (the form says so and
//     keeps its edits).
// Pure values: any thread; applyTo() uses the book on the caller's thread.

#include "core/Pair.h"
#include "ebook/record/PublicationDate.h"
#include "model/book/AppBook.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>

class AppLocalizedLists;

// The form's controls as text, the way it reads them.
struct BookFormValues {
    QString title;
    QString sortTitle;
    QString source;
    QString genre;
    QString publisher;
    QString language;                                // as shown: a language's name
    QString authors;
    QString collection;
    QString type;                                    // as shown: a type's label
    QString date;                                    // the date field's typed text, without the mask
    QString synopsis;                                // the editor's text
    double collectionIndex = -1;
    std::optional<double> rating;                    // none: the field shows no number
    QStringList keywords;
    QStringList notes;
    QStringList identifiers;                         // rows "type:value"

    bool operator==(const BookFormValues& other) const = default;
};

// What several books show together in the form: the type and the rating
// where all of them share it (none where they differ), each keyword and
// note once (letter case ignored) in the order met. Reads the books only:
// any thread.
struct BookFormCommon {
    std::optional<QString> type;
    std::optional<double> rating;
    QStringList keywords;
    QStringList notes;

    static BookFormCommon of(const QList<AppBookRef>& books);
};

struct BookFormEdits {
    bool combined = false;
    std::optional<QString> title;                    // trimmed, not empty
    std::optional<QString> sortTitle;                // trimmed; empty: computed (rule 6)
    std::optional<QString> source;
    std::optional<QString> genre;
    std::optional<QString> publisher;
    std::optional<QString> language;                 // a code (rule 5)
    std::optional<QString> type;                     // a code (rule 5)
    std::optional<QString> collection;
    std::optional<QString> synopsis;
    std::optional<QStringList> authors;
    std::optional<double> collectionIndex;           // a fraction kept
    std::optional<double> rating;
    std::optional<ZNTEBookLib::PublicationDate> date;
    bool dateRemoved = false;                        // the field emptied (rule 7)
    bool dateRefused = false;                        // a text that is no date (rule 7)
    std::optional<QStringList> keywords;             // single mode: the whole list
    std::optional<QStringList> notes;
    std::optional<QList<Pair>> identifiers;
    QStringList keywordsAdded, keywordsRemoved;      // combined mode
    QStringList notesAdded, notesRemoved;
    std::optional<QImage> cover;                     // a changed cover (null: the well emptied)
    std::optional<QString> citationData;             // committed in the citation data form

    // What differs between shown and now (rules 1 to 5, 7).
    static BookFormEdits between(const BookFormValues& shown, const BookFormValues& now, bool combined,
                                 const AppLocalizedLists& lists);
    // Writes the edits into book's record and its resource record's sort
    // title. The cover goes into the record as JPEG bytes.
    void applyTo(AppBook& book) const;

    // Rule 4.
    static QStringList authorsFromText(const QString& text);
    // Rule 2: rows to (type, value) pairs.
    static QList<Pair> identifiersFromRows(const QStringList& rows);
    // list less removed (letter case ignored), then each of added it lacks.
    static QStringList merged(const QStringList& list, const QStringList& added, const QStringList& removed);
    // The entries of a not in b, letter case ignored, each once.
    static QStringList missingFrom(const QStringList& a, const QStringList& b);
};
