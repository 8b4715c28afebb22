#pragma once
// LibraryContributors: the contributor records of a library (authors and
// publishers, with their description, picture and location) and their
// queries, over the library's connection.
//
//   LibraryContributors contributors(*library);
//   const QStringList names = contributors.listOfAuthors(QString());
//   contributors.updateContributors(edited);
//
// Runs on the thread of the library's connection. Nothing read here is
// kept: every call builds new records and lists, which belong to the
// caller, owned by the library. Each write is one transaction: all of its
// rows land or go, or none does, and then the objects get back the ids
// they had and the call answers false. A new row's id is set on its record
// at once, so the next save updates it. List forms handle their items last
// first, each in its own transaction, and answer those that succeeded in
// that order. The role is not stored with a contributor: it lives on the
// books' link rows.

#include "database/generic/ZNTDBStorable.h"
#include "library/AppDatabaseRef.h"
#include "library/BookDetail.h"
#include "library/LibraryConnection.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookContributor.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class LibraryContributors {
public:
    using ContributorRef = std::shared_ptr<AppBookContributor>;

    explicit LibraryContributors(AppDatabase& library) : mLibrary(library) {}

    // --- Reading
    // Names of the contributors linked to at least one book as author
    // ("aut") or publisher ("pbl") whose name contains filter (SQL LIKE: "%"
    // and "_" are wildcards; ASCII letters match in either case); one entry
    // per distinct name and sort name, ascending by sort name.
    QStringList listOfAuthors(const QString& filter);
    QStringList listOfPublisher(const QString& filter);
    // The same contributors as objects (one per contributor row), with role,
    // description and location; the picture only with BookDetail::Picture
    // (else it is read on first use through the owner).
    QList<ContributorRef> listOfContributors(const QString& role, const QString& filter, BookDetails details);
    // The contributors of a stored book in one role, in the book's list
    // order; empty for none, a book not stored or an empty role.
    QList<ContributorRef> listOfContributorsForBook(const std::shared_ptr<AppBook>& book, const QString& role,
                                                    BookDetails details);
    // The contributor row of that id, whether or not any book links it, with
    // the role given and its picture; none for no row.
    ContributorRef contributorByID(qint64 contributorID, const QString& role);

    // Contributor names of one role (see listOfAuthors for filter and order).
    QStringList p_contributors(const QString& role, const QString& filter);
    // The names of a book's contributors in one role, in list order, each
    // name once; empty for an id of 0 or less.
    QStringList p_contributors(const QString& role, qint64 bookID);
    // The contributor objects of a book in one role, in list order.
    QList<ContributorRef> p_contributors(qint64 bookID, const QString& role, BookDetails details);
    // Rows of "contributor" as objects of role (picture as details says).
    ContributorRef p_contributorFromStorable(const ZNTDatabaseLib::ZNTDBStorableRef& row, const QString& role,
                                             BookDetails details);
    QList<ContributorRef> p_contributorFromStorable(const ZNTDatabaseLib::ZNTDBStorableList& rows,
                                                    const QString& role, BookDetails details);
    QString p_getDescription(qint64 annotationID);   // "" for 0 or less or no row

    // --- Writing
    // Stores the contributor's picture scaled to a height of 256 (width in
    // proportion) as JPEG, over the row its pictureID names or as a new row,
    // and sets pictureID (the contributor's row is written by the caller).
    // True when written, or when there is no picture (or one too narrow to
    // keep a column): pictureID and its row then stay.
    bool contributorImageSet(const ContributorRef& contributor);
    // Adds a contributor not yet stored (description row, picture, location,
    // then its row) or writes a stored one back: the description row
    // rewritten in place (deleted when the text is empty), the location row
    // likewise, the picture rewritten when there is one. False for an
    // invalid contributor or one without a name, or when a write failed.
    bool updateContributors(const ContributorRef& contributor);
    // Takes the contributors from the end of the list, which is left empty.
    QList<ContributorRef> updateContributors(QList<ContributorRef>& contributors);
    // Removes a stored contributor with its description, picture, location,
    // history and every link row to books (the books stay). Afterwards the
    // object holds no id of a stored row.
    bool removeContributors(const ContributorRef& contributor);
    QList<ContributorRef> removeContributors(const QList<ContributorRef>& contributors);

private:
    // The steps of updateContributors, inside its frame.
    bool p_addContributor(const ContributorRef& contributor);
    bool p_setContributor(const ContributorRef& contributor);
    // What a contributor write may change in the objects: given back when
    // the write is undone.
    static void pp_keepIds(LibraryConnection::IdSnapshot& ids, const AppBookContributor& contributor);

    AppDatabase& mLibrary;
};
