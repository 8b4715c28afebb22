/*
 * Reads a work element into the record's key store and answers its accessors from there. Simple
 * values are kept under their element names and converted at each call, while the nested best book
 * is built as an object during reading and stored beside them. The rating distribution stays one
 * text until ratingsStatistics splits it, and objectDescription puts the accessors' results into
 * lines of text.
 */
#include "webservices/goodreads/ZNTGoodReadsWork.h"

#include "webservices/goodreads/GoodReadsValues.h"
#include "webservices/goodreads/ZNTGoodReadsBook.h"

using ZNTMetadataLib::XmlNodeRef;

namespace ZNTGoodReadsLib {

namespace {

const QLatin1String kBestBook("best_book");

} // namespace

ZNTGoodReadsWorkRef ZNTGoodReadsWork::create(const XmlNodeRef& element)
{
    // The element is read after construction, not in a constructor, so that the override of
    // p_parseXmlNotTextNode below is already in force; a virtual call from a base constructor
    // would not reach it.
    auto work = std::make_shared<ZNTGoodReadsWork>();
    work->p_readElement(element, {QLatin1String("work")});
    return work;
}

void ZNTGoodReadsWork::p_parseXmlNotTextNode(const XmlNodeRef& node)
{
    // The book shares the store with the texts, wrapped by objectVariant; bestBook() unwraps it
    // with the matching variantObject.
    if (p_isNamed(node, kBestBook))
        setValueForKey(node->name(), objectVariant(ZNTGoodReadsBook::create(node)));
}

std::shared_ptr<ZNTGoodReadsBook> ZNTGoodReadsWork::bestBook() const
{
    return variantObject<ZNTGoodReadsBook>(valueForKey(kBestBook));
}

qint64 ZNTGoodReadsWork::booksCount() const
{
    return integerForKey(QStringLiteral("books_count"));
}

std::optional<ZNTEBookLib::PublicationDate> ZNTGoodReadsWork::originalPublicationDate() const
{
    return dateOfParts(integerForKey(QStringLiteral("original_publication_year")),
                       integerForKey(QStringLiteral("original_publication_month")),
                       integerForKey(QStringLiteral("original_publication_day")));
}

qint64 ZNTGoodReadsWork::reviewsCount() const
{
    return integerForKey(QStringLiteral("reviews_count"));
}

QString ZNTGoodReadsWork::type() const
{
    return textForKey(QStringLiteral("media_type"));
}

qint64 ZNTGoodReadsWork::ratingsSum() const
{
    return integerForKey(QStringLiteral("ratings_sum"));
}

QList<Pair> ZNTGoodReadsWork::ratingsStatistics() const
{
    QList<Pair> out;
    const QString distribution = textForKey(QStringLiteral("rating_dist"));
    // Splitting an empty text gives one empty entry, so without this return a work with no
    // distribution would report one pair of empty texts.
    if (distribution.isEmpty())
        return out;
    for (const QString& entry : distribution.split(QLatin1Char('|'))) {
        const QStringList fields = entry.split(QLatin1Char(':'));
        // value() gives an empty text for a missing field where at() would fail, so "5" becomes
        // (5, "") and "5:10||4:3" gives (5, 10), ("", ""), (4, 3).
        out.append(Pair(fields.value(0), fields.value(1)));
    }
    return out;
}

QString ZNTGoodReadsWork::bestBookUID() const
{
    // The work's own element wins even when a nested book is present; the book's uid is only the
    // fallback.
    const QString given = textForKey(QStringLiteral("best_book_id"));
    if (!given.isEmpty())
        return given;
    const auto book = bestBook();
    return book ? book->uid() : QString();
}

QString ZNTGoodReadsWork::originalTitle() const
{
    return textForKey(QStringLiteral("original_title"));
}

QString ZNTGoodReadsWork::objectDescription() const
{
    QStringList lines{
        ZNTGoodReadsQueryResultItem::objectDescription(),
        QStringLiteral("Ratings Summatory:") + QString::number(ratingsSum()),
    };
    // The list is kept because each call to ratingsStatistics splits the text again. A pair (5,
    // 10) is written as "5(10)" on a line of its own under the heading.
    const QList<Pair> statistics = ratingsStatistics();
    if (statistics.isEmpty()) {
        lines.append(QStringLiteral("Ratings Distribution: n/a"));
    } else {
        lines.append(QStringLiteral("Ratings Distribution:"));
        for (const Pair& entry : statistics)
            lines.append(entry.left.toString() + QLatin1Char('(') + entry.right.toString() + QLatin1Char(')'));
    }
    lines += {
        QStringLiteral("Tot. Reviews:") + QString::number(reviewsCount()),
        QStringLiteral("Tot. Books:") + QString::number(booksCount()),
        QStringLiteral("Type:") + type(),
        QStringLiteral("Original Title:") + originalTitle(),
        QStringLiteral("Best Book UID:") + bestBookUID(),
    };
    // This line is left out without a nested book, while the uid line above is written in any
    // case, with nothing after its label when no id is known.
    if (const auto book = bestBook())
        lines.append(QStringLiteral("Best Book Title:") + book->title());
    lines.append(QStringLiteral("Original Pubblication Date:") + dateDescription(originalPublicationDate()));
    return p_joinedLines(lines);
}

} // namespace ZNTGoodReadsLib
