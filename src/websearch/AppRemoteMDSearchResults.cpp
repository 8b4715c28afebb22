// The found records: joined without duplicates, counted, turned into books.
#include "websearch/AppRemoteMDSearch.h"

#include "core/TextUtilities.h"
#include "model/conversions/AppBookWSConversion.h"
#include "webservices/amazon/ZNTAWSItem.h"
#include "webservices/googlebooks/ZNTGoogleBook.h"
#include "webservices/itunes/ZNTiTunesItem.h"
#include "webservices/marvel/ZNTMarvelComic.h"

#include <QLocale>

using ZNTWebServicesCoreLib::ZNTWSObjectRef;

qsizetype AppRemoteMDSearch::pp_indexOfKeptRecord(const ZNTWSObjectRef& record) const
{
    if (!record)
        return -1;
    // A record with an identity is looked up by its key alone; equal() is not asked.
    if (const std::optional<QString> key = record->identityKey())
        return mKeptIdentities.value(*key, -1);
    // A record without identity equals only one without identity (its
    // class has none); the kept record judges, by its own class's equality.
    for (const qsizetype i : mKeptWithoutIdentity) {
        if (mMDResults.at(i)->equal(record.get()))
            return i;
    }
    return -1;
}

// The first of several equal records stays and later ones are dropped. The record must not be
// null: it is asked for its key without a test.
void AppRemoteMDSearch::pp_keepRecord(const ZNTWSObjectRef& record)
{
    const std::optional<QString> key = record->identityKey();
    if (key) {
        if (mKeptIdentities.contains(*key))
            return;
        // The size before the append is the position the record is about to get: with three kept,
        // it is 3. So this must come before the append, and mMDResults may not be reordered while
        // these positions are in use.
        mKeptIdentities.insert(*key, mMDResults.size());
    } else {
        if (pp_indexOfKeptRecord(record) >= 0)
            return;
        mKeptWithoutIdentity.append(mMDResults.size());
    }
    mMDResults.append(record);
}

qsizetype AppRemoteMDSearch::p_indexOfMetadataOb(const ZNTWSObjectRef& record) const
{
    // The mutex is not recursive, so code that already holds it must call pp_indexOfKeptRecord()
    // directly or it would block itself.
    QMutexLocker lock(&mResultsLock);
    return pp_indexOfKeptRecord(record);
}

QList<QImage> AppRemoteMDSearch::coversFound() const
{
    QMutexLocker lock(&mResultsLock);
    return mCovers;
}

QList<ZNTWSObjectRef> AppRemoteMDSearch::metadataFound() const
{
    QMutexLocker lock(&mResultsLock);
    return mMDResults;
}

qint64 AppRemoteMDSearch::foundCount() const
{
    using T = RemoteSearchType;
    QMutexLocker lock(&mResultsLock);
    // The request's type chooses the list, so the count follows the request as it stands now.
    // During a run it gives what has been joined so far.
    switch (mRequest.searchType) {
    case T::bookCover:
    case T::authorImage:
    case T::collectionImage:
        return mCovers.size();
    case T::bookMetadata:
    case T::collectionMetadata:
    case T::authorMetadata:
    case T::buyableBook:
        return mMDResults.size();
    case T::none:
        break;
    }
    return 0;
}

QList<ZNTEBookLib::ZNTEBookRef> AppRemoteMDSearch::metadataBookFound() const
{
    // Works on a copy, so the lock is not held during the conversions and a run can go on adding
    // records.
    const QList<ZNTWSObjectRef> records = metadataFound();
    const bool buying = mRequest.searchType == RemoteSearchType::buyableBook;
    QList<ZNTEBookLib::ZNTEBookRef> books;
    for (const ZNTWSObjectRef& record : records) {
        const ZNTEBookLib::ZNTEBookRef book = AppBookWSConversion::ebookForWSObject(record);
        // Records that do not convert are left out, so a book's position may differ from its
        // record's in metadataFound().
        if (!book)
            continue;
        if (buying) {
            const QString price = priceText(record);
            if (!price.isEmpty())
                book->setValueForKey(QStringLiteral("price"), price);
        }
        books.append(book);
    }
    return books;
}

QString AppRemoteMDSearch::priceText(const ZNTWSObjectRef& record)
{
    // The decimal point is always ".": the texts sit beside the services'
    // own currency codes.
    const QLocale c = QLocale::c();
    // The record's class decides which price is read. A null record or one of another class fails
    // all the casts and gives "".
    if (const auto volume = std::dynamic_pointer_cast<ZNTGoogleBooksLib::ZNTGoogleBook>(record))
        return volume->priceRetail();
    // The pattern asks for two decimals: 4.5 in EUR gives "4.50 EUR".
    if (const auto item = std::dynamic_pointer_cast<ZNTiTunesLib::ZNTiTunesItem>(record))
        return ZNTCoreLib::zntFormatNumber(item->price(), QStringLiteral("####.00"), c) + QLatin1Char(' ') + item->priceCurrency();
    if (const auto item = std::dynamic_pointer_cast<ZNTAWSLib::ZNTAWSItem>(record))
        return item->priceFormatted();
    if (const auto comic = std::dynamic_pointer_cast<ZNTMarvelLib::ZNTMarvelComic>(record)) {
        QStringList prices;
        for (const Pair& price : comic->prices()) {
            // The backslashes make the pattern take U, S and D as plain letters. A price of 3.99
            // under the name "print" gives "3.99 USD (print)"; several are joined with "; ", and a
            // comic without prices gives "".
            prices.append(ZNTCoreLib::zntFormatNumber(price.right.toDouble(), QStringLiteral("####.00 \\U\\S\\D"), c)
                          + QStringLiteral(" (") + price.left.toString() + QLatin1Char(')'));
        }
        return prices.join(QStringLiteral("; "));
    }
    return QString();
}
