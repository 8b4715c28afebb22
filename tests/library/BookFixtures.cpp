/*
 * Collects a book's values through chained setters and turns them into library records in one go
 * when build() is called. The setters touch nothing but the builder itself; the order of calls
 * shows in the result where entries are appended, as for identifiers, reviews and formats. build()
 * fills a ZNTEBook record, wraps it in an AppBook and then adds status, format rows and reviews to
 * that. sampleBook() takes the same path with values derived from a number, and storeBooks() hands
 * finished books to the database one at a time.
 */
#include "BookFixtures.h"

#include "database/records/DBLocation.h"

BookBuilder::BookBuilder(const QString& title)
    : mTitle(title)
{
}

// These setters replace what an earlier call gave: a second keywords() drops the first list.
BookBuilder& BookBuilder::authors(const QStringList& names) { mAuthors = names; return *this; }
BookBuilder& BookBuilder::publisher(const QString& name) { mPublisher = name; return *this; }
BookBuilder& BookBuilder::keywords(const QStringList& keywords) { mKeywords = keywords; return *this; }
BookBuilder& BookBuilder::notes(const QStringList& notes) { mNotes = notes; return *this; }
BookBuilder& BookBuilder::description(const QString& text) { mDescription = text; return *this; }
BookBuilder& BookBuilder::source(const QString& text) { mSource = text; return *this; }
BookBuilder& BookBuilder::citationData(const QString& text) { mCitationData = text; return *this; }
BookBuilder& BookBuilder::genre(const QString& genre) { mGenre = genre; return *this; }
BookBuilder& BookBuilder::language(const QString& language) { mLanguage = language; return *this; }
BookBuilder& BookBuilder::date(const QDate& date) { mDate = date; return *this; }
BookBuilder& BookBuilder::rating(double rating) { mRating = rating; return *this; }
BookBuilder& BookBuilder::status(qint64 flags) { mStatus = flags; return *this; }
BookBuilder& BookBuilder::cover(const QByteArray& encodedPicture) { mCover = encodedPicture; return *this; }

BookBuilder& BookBuilder::series(const QString& name, qint64 index)
{
    mSeries = name;
    mSeriesIndex = index;
    return *this;
}

BookBuilder& BookBuilder::identifier(const QString& type, const QString& value)
{
    // Appended, so a book can carry several identifiers, two of the same type included.
    mIdentifiers.append(Pair(type, value));
    return *this;
}

BookBuilder& BookBuilder::review(const QString& content, const QString& source)
{
    mReviews.append({content, source});
    return *this;
}

BookBuilder& BookBuilder::format(const QString& extension, const QString& relativePath)
{
    mFormats.append({extension, relativePath});
    return *this;
}

AppBookRef BookBuilder::build() const
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(mTitle);
    record->setAuthors(mAuthors);
    record->setPublisher(mPublisher);
    record->setOwnerCollection(mSeries);
    record->setIndexInOwnerCollection(mSeriesIndex);
    record->setKeywords(mKeywords);
    record->setAnnotations(mNotes);
    record->setIdentifiers(mIdentifiers);
    record->setSynopsis(mDescription);
    record->setSource(mSource);
    record->setCitationData(mCitationData);
    record->setCategory(mGenre);
    record->setLanguage(mLanguage);
    // A default QDate is invalid; the record then keeps the date it was created with.
    if (mDate.isValid())
        record->setPubblicationDate(mDate);
    record->setRating(mRating);
    if (!mCover.isEmpty())
        record->setCover(mCover);

    auto book = std::make_shared<AppBook>(record);
    book->setStatus(mStatus);
    // The length is a fixed 100 kilobytes, which tests can expect in the stored row.
    for (const Format& format : mFormats) {
        auto row = std::make_shared<DBResourceFormat>();
        row->setFormat(format.extension);
        row->setLength(100);
        row->setLengthUnit(QString(DBResourceFormat::kUnitKilobytes));
        // Both values go into one arg() call, so a title that contains "%2" is not expanded again.
        // "Sample 3" with "pdf" gives "Books/Sample 3/Sample 3.pdf".
        const QString path = format.path.isEmpty()
            ? QStringLiteral("Books/%1/%1.%2").arg(mTitle, format.extension)
            : format.path;
        row->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(path.toUtf8(), DBLocation::libraryRelativeKind()));
        book->addFormat(row);
    }
    AppBook::ReviewList reviews;
    for (const Review& review : mReviews) {
        auto row = std::make_shared<DBReviews>(review.content);
        if (!review.source.isEmpty())
            row->setSource(review.source);
        reviews.append(row);
    }
    book->setAvailableReviews(reviews);
    return book;
}

AppBookRef sampleBook(int n)
{
    // The number is appended without padding: for n = 3 the isbn is "9780000003" and the uuid
    // "sample-3".
    const QString number = QString::number(n);
    return BookBuilder(QStringLiteral("Sample ") + number)
        .authors({QStringLiteral("Shared Author"), QStringLiteral("Author ") + number})
        .publisher(QStringLiteral("Sample Press"))
        .series(QStringLiteral("Samples"), n)
        .keywords({QStringLiteral("shared"), QStringLiteral("keyword ") + number})
        .notes({QStringLiteral("note ") + number})
        .identifier(QStringLiteral("isbn"), QStringLiteral("978000000") + number)
        .identifier(QStringLiteral("uuid"), QStringLiteral("sample-") + number)
        .description(QStringLiteral("Description of sample ") + number)
        .review(QStringLiteral("Review of sample ") + number)
        .format(QStringLiteral("epub"))
        .format(QStringLiteral("pdf"))
        .build();
}

bool storeBooks(AppDatabase& db, const QList<AppBookRef>& books)
{
    bool all = true;
    // updateBooks() stands left of the &&, so it runs for each book even after one has failed. The
    // other way round, the first failure would keep the remaining books from being stored.
    for (const AppBookRef& book : books)
        all = db.updateBooks(book) && all;
    return all;
}
