#pragma once
// LibraryGenerator: made-up books for the library benchmarks, the same ones
// on every run and on every machine. Book n is a pure function of n and the
// options: a unique title of three words and the number, one to three
// authors from a pool, a publisher from a pool, a series for about a third
// of the books (with its index), two to four keywords from a pool, a genre,
// a language, a publication date, a rating and one format (a
// library-relative file of the library layout, which need not exist).
//
//   LibraryGenerator generator;                 // default pools
//   QList<AppBookRef> batch = generator.books(0, 1000);
//   library->updateBooks(batch);
//
// What a query benchmark searches for is named by the same functions:
// titleWord(i), authorName(i), yearOf(n) and the pools' sizes.
// Header-only, so that every benchmark can include it; it needs the book
// model (fv_model_book) and nothing else. Any thread; no state but options.

#include "database/records/DBLocation.h"
#include "database/records/DBReviews.h"
#include "model/book/AppBook.h"

#include <QDate>
#include <QStringList>
#include <algorithm>
#include <array>

class LibraryGenerator {
public:
    struct Options {
        int authors = 5000;                          // pool sizes
        int publishers = 300;
        int series = 3000;
        int keywords = 400;
        quint64 seed = 1;
    };

    LibraryGenerator() = default;
    explicit LibraryGenerator(const Options& options)
        : mOptions(options)
    {
    }

    const Options& options() const { return mOptions; }

    static QString titleWord(int i)
    {
        static const std::array<const char*, 24> words = {
            "Silent", "River", "Empire", "Glass", "Winter", "Garden", "Shadow", "Harbor",
            "Iron",   "Letter", "Stone", "Orchard", "Northern", "Mirror", "Lantern", "Storm",
            "Copper", "Island", "Hidden", "Bridge", "Crimson", "Forest", "Distant", "Tower"};
        return QString::fromLatin1(words[std::size_t(i) % words.size()]);
    }

    static QString authorName(int i)
    {
        static const std::array<const char*, 50> first = {
            "Anna", "Bruno", "Clara", "David", "Elena", "Felix", "Greta", "Hugo", "Irene", "Jonas",
            "Karla", "Louis", "Marta", "Nils", "Olga", "Pavel", "Quinn", "Rosa", "Stefan", "Tilda",
            "Umberto", "Vera", "Walter", "Xenia", "Yusuf", "Zoe", "Agnes", "Boris", "Cecile", "Dmitri",
            "Edith", "Frank", "Gloria", "Henrik", "Ines", "Jakob", "Klaus", "Lena", "Mario", "Nora",
            "Oscar", "Paula", "Rainer", "Sonja", "Tomas", "Ulla", "Viktor", "Wanda", "Yves", "Zora"};
        static const std::array<const char*, 40> last = {
            "Abbott", "Berger", "Castillo", "Dubois", "Eriksson", "Fischer", "Gallo", "Hartmann",
            "Ivanov", "Jensen", "Keller", "Lindqvist", "Moreau", "Novak", "Olsen", "Petrov",
            "Quist", "Rossi", "Schmidt", "Tanaka", "Urban", "Vogel", "Weber", "Young",
            "Zimmer", "Almeida", "Brandt", "Costa", "Dahl", "Engel", "Ferreira", "Gruber",
            "Holm", "Ilves", "Jovanovic", "Krause", "Larsen", "Meyer", "Nieminen", "O'Connor"};
        const int grid = int(first.size() * last.size());
        const int index = i % grid;
        const int round = i / grid;              // pools larger than the grid get a middle initial,
        QString name = QString::fromLatin1(first[std::size_t(index) % first.size()]) + QLatin1Char(' ');
        if (round > 0 && round <= 26)            // and two beyond 27 grids, so that no two share a name
            name += QChar(QLatin1Char(char('A' + round - 1))) + QStringLiteral(". ");
        else if (round > 26)
            name += QChar(QLatin1Char(char('A' + (round - 27) / 26 % 26))) + QStringLiteral(". ")
                + QChar(QLatin1Char(char('A' + (round - 27) % 26))) + QStringLiteral(". ");
        return name + QString::fromLatin1(last[std::size_t(index) / first.size()]);
    }

    static QString publisherName(int i) { return titleWord(i) + QLatin1Char(' ') + titleWord(i / 24 + 7) + QStringLiteral(" Press ") + QString::number(i); }
    static QString seriesName(int i) { return QStringLiteral("The ") + titleWord(i + 3) + QStringLiteral(" Cycle ") + QString::number(i); }
    static QString keyword(int i) { return QStringLiteral("topic ") + QString::number(i); }

    // 1900 to 2024.
    int yearOf(int n) const { return 1900 + int(pp_mix(n, 11) % 125); }
    QString titleOf(int n) const
    {
        return titleWord(int(pp_mix(n, 1) % 24)) + QLatin1Char(' ') + titleWord(int(pp_mix(n, 2) % 24))
            + QStringLiteral(" of the ") + titleWord(int(pp_mix(n, 3) % 24)) + QLatin1Char(' ') + QString::number(n);
    }

    AppBookRef book(int n) const
    {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        const QString title = titleOf(n);
        record->setTitle(title);

        QStringList authors;
        const int authorCount = 1 + int(pp_mix(n, 4) % 3);
        for (int a = 0; a < authorCount; ++a)
            authors.append(authorName(int(pp_mix(n, 20 + a) % quint64(mOptions.authors))));
        record->setAuthors(authors);
        record->setPublisher(publisherName(int(pp_mix(n, 5) % quint64(mOptions.publishers))));
        if (pp_mix(n, 6) % 3 == 0) {
            record->setOwnerCollection(seriesName(int(pp_mix(n, 7) % quint64(mOptions.series))));
            record->setIndexInOwnerCollection(qint64(pp_mix(n, 8) % 12) + 1);
        }
        QStringList keywords;
        const int keywordCount = 2 + int(pp_mix(n, 9) % 3);
        for (int k = 0; k < keywordCount; ++k)
            keywords.append(keyword(int(pp_mix(n, 30 + k) % quint64(mOptions.keywords))));
        keywords.removeDuplicates();
        record->setKeywords(keywords);
        static const std::array<const char*, 6> genres = {"Fiction", "History", "Science", "Poetry", "Travel", "Crime"};
        static const std::array<const char*, 4> languages = {"en", "de", "fr", "it"};
        record->setCategory(QString::fromLatin1(genres[pp_mix(n, 10) % genres.size()]));
        record->setLanguage(QString::fromLatin1(languages[pp_mix(n, 12) % languages.size()]));
        record->setPubblicationDate(QDate(yearOf(n), 1 + int(pp_mix(n, 13) % 12), 1 + int(pp_mix(n, 14) % 28)));
        record->setRating(double(pp_mix(n, 15) % 11) / 2.0);

        auto book = std::make_shared<AppBook>(record);
        static const std::array<const char*, 3> formats = {"epub", "pdf", "mobi"};
        auto format = std::make_shared<DBResourceFormat>();
        format->setFormat(QString::fromLatin1(formats[pp_mix(n, 16) % formats.size()]));
        format->setLength(double(100 + pp_mix(n, 17) % 5000));
        format->setLengthUnit(QString(DBResourceFormat::kUnitKilobytes));
        const QString path = QStringLiteral("Books/") + authors.first() + QLatin1Char('/') + title + QLatin1Char('/')
            + title + QLatin1Char('.') + format->format();
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(path.toUtf8(), DBLocation::libraryRelativeKind()));
        book->addFormat(format);
        return book;
    }

    QList<AppBookRef> books(int first, int count) const
    {
        QList<AppBookRef> list;
        list.reserve(count);
        for (int n = first; n < first + count; ++n)
            list.append(book(n));
        return list;
    }

private:
    // splitmix64 of (seed, n, field): independent draws per book and field.
    quint64 pp_mix(int n, int field) const
    {
        quint64 z = mOptions.seed * 0x9E3779B97F4A7C15ULL + quint64(n) * 0xBF58476D1CE4E5B9ULL
            + quint64(field) * 0x94D049BB133111EBULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    Options mOptions;
};

// The mix of the standard library at every size, as at 100,000 books:
// authors about 30 % of the books, series 3 %, publishers 0.3 %, 400
// keywords (the generator's genres and languages are fixed).
inline LibraryGenerator::Options standardLibraryOptions(int books)
{
    LibraryGenerator::Options options;
    options.authors = std::max(100, books * 3 / 10);
    options.series = std::max(30, books * 3 / 100);
    options.publishers = std::max(10, books * 3 / 1000);
    return options;
}

// What the standard library's books carry beyond the generator's: a review
// on every tenth book, a second on every thirtieth.
inline void standardReviews(int n, const AppBookRef& book)
{
    if (n % 10 != 0)
        return;
    book->addReview(std::make_shared<DBReviews>(QStringLiteral("A review of book %1: worth reading.").arg(n)));
    if (n % 30 == 0)
        book->addReview(std::make_shared<DBReviews>(QStringLiteral("Another view of book %1.").arg(n)));
}
