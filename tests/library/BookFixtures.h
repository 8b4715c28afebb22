#pragma once
// Books for the library database tests, each built in one expression and
// stored through AppDatabase::updateBooks, the way the program stores them:
//
//   const AppBookRef dune = BookBuilder("Dune")
//       .authors({"Frank Herbert"}).publisher("Chilton Books")
//       .series("Dune Chronicles", 1)              // index -1 (or none): at the end
//       .keywords({"desert", "politics"}).notes({"Signed copy"})
//       .identifier("isbn", "9780441013593").description("A desert planet.")
//       .genre("Science Fiction").language("en").date(QDate(1965, 8, 1))
//       .review("Great").format("epub", "Books/Dune/dune.epub")
//       .build();
//   ASSERT_TRUE(db->updateBooks(dune));            // one book
//   ASSERT_TRUE(storeBooks(*db, {dune, other}));   // several, in the given order
//
// Formats get library-relative locations (the path is only stored, no file
// is read or needed); a format without a path gets "Books/<title>/<title>.<ext>".
// sampleBook(n) is a full book (every kind of row) with values that differ
// by n, for tests that need a few books quickly. Nothing here touches a
// database except storeBooks.

#include "library/AppDatabase.h"

#include <QDate>
#include <QStringList>

class BookBuilder {
public:
    explicit BookBuilder(const QString& title);

    BookBuilder& authors(const QStringList& names);
    BookBuilder& publisher(const QString& name);
    BookBuilder& series(const QString& name, qint64 index = -1);
    BookBuilder& keywords(const QStringList& keywords);
    BookBuilder& notes(const QStringList& notes);
    BookBuilder& identifier(const QString& type, const QString& value);
    BookBuilder& description(const QString& text);
    BookBuilder& source(const QString& text);
    BookBuilder& citationData(const QString& text);
    BookBuilder& genre(const QString& genre);
    BookBuilder& language(const QString& language);
    BookBuilder& date(const QDate& date);
    BookBuilder& rating(double rating);
    BookBuilder& status(qint64 flags);               // AppBook::BookStatusFlags
    BookBuilder& cover(const QByteArray& encodedPicture);
    BookBuilder& review(const QString& content, const QString& source = QString());
    BookBuilder& format(const QString& extension, const QString& relativePath = QString());

    AppBookRef build() const;                        // a new book on every call

private:
    struct Format {
        QString extension;
        QString path;
    };
    struct Review {
        QString content;
        QString source;
    };
    QString mTitle;
    QStringList mAuthors;
    QString mPublisher;
    QString mSeries;
    qint64 mSeriesIndex = -1;
    QStringList mKeywords;
    QStringList mNotes;
    QList<Pair> mIdentifiers;
    QString mDescription;
    QString mSource;
    QString mCitationData;
    QString mGenre;
    QString mLanguage;
    QDate mDate;
    double mRating = 0;
    qint64 mStatus = 0;
    QByteArray mCover;
    QList<Review> mReviews;
    QList<Format> mFormats;
};

// A book with every kind of row: two authors (one shared by every sample), a
// publisher and a series shared by every sample (index n), two keywords (one
// shared), a note, two identifiers, a description, a review and two formats.
AppBookRef sampleBook(int n);

// Stores the books one by one through updateBooks; false when one failed.
bool storeBooks(AppDatabase& db, const QList<AppBookRef>& books);
