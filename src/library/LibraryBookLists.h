#pragma once
// LibraryBookLists: the book lists of the library window and of its
// neighbours, read over a library's connection: all books by sort title (or
// a screenful of them), the four kinds, a status, the books added since a
// date, a genre, the books without one, a collection's and a
// contributor's books.
//
//   const QList<AppBookRef> pdfs = LibraryBookLists(*library).listOfPDF();
//
// Each answers a new list the caller owns, empty when nothing is found or
// the library cannot answer (then the library's status() is NotOpen); details
// says the form of the books (BookDetail::Basic: only their resource row,
// what lists show) and whether they carry their covers. The lists without
// details give basic books without covers. Runs on the thread of the
// library's connection.

#include "database/generic/ZNTDBRow.h"
#include "library/BookDetail.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <span>
#include <vector>

class AppBook;
class AppBookCollection;
class AppBookContributor;
class AppDatabase;


class LibraryBookLists {
public:
    using BookList = QList<std::shared_ptr<AppBook>>;

    explicit LibraryBookLists(AppDatabase& library) : mLibrary(library) {}

    BookList listOfBooks(BookDetails details);       // by sort title
    // The ids of the whole list's books in its order (listOfBooks), read
    // from two columns of each row: no book, no record is made. Empty when
    // the library has no books or cannot answer (error() says which).
    std::vector<qint64> listOfBookIDs();
    // The basic books (no cover) of those ids, one per id in the order
    // given, none where no row has that id (an id given twice: the same
    // book twice). What a list of ids makes for the rows it shows.
    BookList basicBooksWithIDs(std::span<const qint64> ids);
    // Every stored book's id and status word, in no set order, read from
    // two columns of each row (no book is made); none when the library
    // cannot answer (error() says why).
    std::optional<std::vector<std::pair<qint64, qint64>>> statusOfEveryBook();
    // count books from position first of that list (a screenful); empty
    // for a negative first or a count below 1.
    BookList listOfBooks(BookDetails details, qint64 first, qint64 count);
    BookList listOfEBooks();                         // the four kinds: by sort title, descending
    BookList listOfComics();
    BookList listOfPDF();
    BookList listOfTextDocuments();
    BookList listOfBooksForStatus(qint64 flags);     // every bit of flags (0: all books)
    // The books added at or after since (none: the last import date); empty
    // when there is no date or it is not in the past.
    BookList listOfBooksForDate(const QDateTime& since);
    BookList listOfBooksForCategories(const QString& genre, BookDetails details);
    // The books without a genre (NULL or ""), by sort title.
    BookList listOfBooksWithoutGenre(BookDetails details);
    // The books of the first collection titled exactly title.
    BookList listOfBooksInCollection(const QString& title);
    BookList listOfBooksInCollection(const std::shared_ptr<AppBookCollection>& collection, BookDetails details);
    // The books linked to a stored contributor in its role.
    BookList listOfBooksForContributor(const std::shared_ptr<AppBookContributor>& contributor);

private:
    // The books of one of the four views of the schema (any other name: none).
    BookList pp_booksForView(const QString& view);
    // The indexes of rows of "resource" (all of its columns, or at least its
    // sort text) in the order of the whole list: the one place that order
    // is decided for the books and for their ids.
    std::vector<quint32> pp_wholeListOrder(const ZNTDatabaseLib::ZNTDBRowList& rows);
    // The indexes of rows of "resource" in the order of their sort texts'
    // bytes, equal ones (and those without a sort text, which come first)
    // in the order of the rows.
    static std::vector<quint32> pp_sortBytesOrder(const ZNTDatabaseLib::ZNTDBRowList& rows);
    // The ids of every book in the order of their stored sort keys
    // (LibrarySortKeys), the order of the sort texts the user sees; empty
    // when the keys are not current (or there is no book).
    std::vector<qint64> pp_idsInKeyOrder();
    // The indexes of rows of "resource" (at least their ids) in the order of
    // ids: each row once, those whose id is not among them first.
    static std::vector<quint32> pp_rowsInOrderOfIDs(const ZNTDatabaseLib::ZNTDBRowList& rows,
                                                    std::span<const qint64> ids);
    // Whether the library's stored sort keys order its lists now.
    bool pp_sortKeysAreCurrent();

    AppDatabase& mLibrary;
};
