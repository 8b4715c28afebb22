// AppBook: the dictionary form, the content of a book package's
// "metadata.plist", the base of a dragged book's text and an entry of the
// citation engine's book list. Keys (frozen: those files and the engine's
// reader use them; matched without regard to letter case):
//
//   key               value                       written
//   "status"          integer: the status bits    always
//   "uid"             text: the record's uid      with a metadata record, as all below
//   "title" "audience" "language" "publisher" "subject" "source" "collection"
//                     texts
//   "date"            "YYYY", "YYYY-MM" or "YYYY-MM-DD"   only when the book has a date
//   "type"            the book-type code (typeCode), never its label
//   "description"     the synopsis, UTF-8 in Base64 (lines of 76)
//   "creator" "rightsholder" "keywords" "notes"   lists of texts
//   "identifier"      list of "type|value" texts
//   "sort"            the record's sort title
//   "rating"          real
//   "citdata"         the citation data, UTF-8 in Base64   only when not empty
//   "collectionIndex" integer, -1 outside a series
//   "pages"           integer                     only when above 0
//   "reviews"         list of review dictionaries (DBReviews)   only when there are reviews
#include "model/book/AppBook.h"

#include "database/records/RecordValues.h"

#include <optional>

namespace {

const QString kKeyStatus = QStringLiteral("status");
const QString kKeyUid = QStringLiteral("uid");
const QString kKeyTitle = QStringLiteral("title");
const QString kKeyAudience = QStringLiteral("audience");
const QString kKeyLanguage = QStringLiteral("language");
const QString kKeyPublisher = QStringLiteral("publisher");
const QString kKeyDate = QStringLiteral("date");
const QString kKeySubject = QStringLiteral("subject");
const QString kKeyType = QStringLiteral("type");
const QString kKeySource = QStringLiteral("source");
const QString kKeyDescription = QStringLiteral("description");
const QString kKeyCreator = QStringLiteral("creator");
const QString kKeyRightsHolder = QStringLiteral("rightsholder");
const QString kKeyIdentifier = QStringLiteral("identifier");
const QString kKeyKeywords = QStringLiteral("keywords");
const QString kKeyNotes = QStringLiteral("notes");
const QString kKeySort = QStringLiteral("sort");
const QString kKeyRating = QStringLiteral("rating");
const QString kKeyCitationData = QStringLiteral("citdata");
const QString kKeyCollection = QStringLiteral("collection");
const QString kKeyCollectionIndex = QStringLiteral("collectionIndex");
const QString kKeyPages = QStringLiteral("pages");
const QString kKeyReviews = QStringLiteral("reviews");

QVariantList textList(const QStringList& texts)
{
    QVariantList list;
    list.reserve(texts.size());
    for (const QString& text : texts)
        list.append(text);
    return list;
}

QString encodedText(const QString& text)
{
    return RecordValues::base64Lines(text.toUtf8());
}

QString decodedText(const QVariant& value)
{
    return QString::fromUtf8(RecordValues::fromBase64Text(RecordValues::text(value)));
}

// A number given as a number or as a numeric text; none for anything else.
std::optional<qint64> integerOf(const QVariant& value)
{
    if (variantIsNumber(value))
        return RecordValues::integer(value);
    if (variantIsText(value)) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

std::optional<double> realOf(const QVariant& value)
{
    if (variantIsNumber(value))
        return value.toDouble();
    if (variantIsText(value)) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

bool isKey(const QString& key, const QString& name)
{
    return key.compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

Dictionary AppBook::serialize() const
{
    Dictionary form = Dictionary::create();
    form.setValue(kKeyStatus, mStatus);
    if (!mBook)
        return form;
    const ZNTEBookLib::ZNTEBook& book = *mBook;
    const DBResourceRef record = resource();
    form.setValue(kKeyUid, record->uid());
    form.setValue(kKeyTitle, book.title());
    form.setValue(kKeyAudience, book.audience());
    form.setValue(kKeyLanguage, book.language());
    form.setValue(kKeyPublisher, book.publisher());
    if (const std::optional<ZNTEBookLib::PublicationDate> date = book.pubblicationDate())
        form.setValue(kKeyDate, date->text());
    form.setValue(kKeySubject, book.category());
    form.setValue(kKeyType, typeCode());
    form.setValue(kKeySource, book.source());
    form.setValue(kKeyDescription, encodedText(book.synopsis()));
    form.setValue(kKeyCreator, textList(book.authors()));
    form.setValue(kKeyRightsHolder, textList(book.rightsHolder()));
    QStringList identifiers;
    for (const Pair& identifier : book.identifiers())
        identifiers.append(identifier.left.toString() + QLatin1Char('|') + identifier.right.toString());
    form.setValue(kKeyIdentifier, textList(identifiers));
    form.setValue(kKeyKeywords, textList(book.keywords()));
    form.setValue(kKeyNotes, textList(book.annotations()));
    form.setValue(kKeySort, record->sort());
    form.setValue(kKeyRating, book.rating());
    if (!book.citationData().isEmpty())
        form.setValue(kKeyCitationData, encodedText(book.citationData()));
    form.setValue(kKeyCollection, book.ownerCollection());
    form.setValue(kKeyCollectionIndex, book.indexInOwnerCollection());
    if (book.numberOfPages() > 0)
        form.setValue(kKeyPages, book.numberOfPages());
    if (!mReviews.isEmpty()) {
        QVariantList reviews;
        for (const DBReviewsRef& review : mReviews) {
            if (review)
                reviews.append(review->serialize().toVariant());
        }
        form.setValue(kKeyReviews, reviews);
    }
    return form;
}

void AppBook::deserialize(const Dictionary& form)
{
    if (form.isNull())
        return;
    QString uid;
    QString sort;
    for (const auto& [keyValue, value] : form) {
        const QString key = keyValue.toString();
        if (isKey(key, kKeyStatus)) {
            if (const std::optional<qint64> status = integerOf(value))
                mStatus = *status;                   // as stored: no coupling between the bits
            continue;
        }
        if (!mBook)
            continue;
        ZNTEBookLib::ZNTEBook& book = *mBook;
        if (isKey(key, kKeyUid))
            uid = RecordValues::text(value);
        else if (isKey(key, kKeySort))
            sort = RecordValues::text(value);
        else if (isKey(key, kKeyTitle))
            book.setTitle(RecordValues::text(value));
        else if (isKey(key, kKeyAudience))
            book.setAudience(RecordValues::text(value));
        else if (isKey(key, kKeyLanguage))
            book.setLanguage(RecordValues::text(value));
        else if (isKey(key, kKeyPublisher))
            book.setPublisher(RecordValues::text(value));
        else if (isKey(key, kKeyDate))
            book.setPubblicationDate(ZNTEBookLib::PublicationDate::parse(RecordValues::text(value)));
        else if (isKey(key, kKeySubject))
            book.setCategory(RecordValues::text(value));
        else if (isKey(key, kKeyType))
            book.setType(RecordValues::text(value));   // the code, as the book keeps it
        else if (isKey(key, kKeySource))
            book.setSource(RecordValues::text(value));
        else if (isKey(key, kKeyDescription))
            book.setSynopsis(decodedText(value));
        else if (isKey(key, kKeyCitationData))
            book.setCitationData(decodedText(value));
        else if (isKey(key, kKeyCreator))
            book.setAuthors(pp_stringValues(value));
        else if (isKey(key, kKeyRightsHolder))
            book.setRightsHolder(pp_stringValues(value));
        else if (isKey(key, kKeyKeywords))
            book.setKeywords(pp_stringValues(value));
        else if (isKey(key, kKeyNotes))
            book.setAnnotations(pp_stringValues(value));
        else if (isKey(key, kKeyIdentifier)) {
            QList<Pair> identifiers;
            for (const QString& text : pp_stringValues(value)) {
                const QStringList pieces = text.split(QLatin1Char('|'));
                if (pieces.size() >= 2)
                    identifiers.append(Pair(pieces.at(0), pieces.at(1)));
            }
            book.setIdentifiers(identifiers);
        } else if (isKey(key, kKeyRating)) {
            if (const std::optional<double> rating = realOf(value))
                book.setRating(*rating);
        } else if (isKey(key, kKeyCollection)) {
            book.setOwnerCollection(RecordValues::text(value));
        } else if (isKey(key, kKeyCollectionIndex)) {
            if (const std::optional<qint64> index = integerOf(value))
                book.setIndexInOwnerCollection(*index);
        } else if (isKey(key, kKeyPages)) {
            if (const std::optional<qint64> pages = integerOf(value))
                book.setNumberOfPages(*pages);
        } else if (isKey(key, kKeyReviews) && value.metaType().id() == QMetaType::QVariantList) {
            for (const QVariant& element : value.toList()) {
                const Dictionary reviewForm = Dictionary::fromVariant(element);
                if (reviewForm.isNull())
                    continue;
                auto review = std::make_shared<DBReviews>();
                review->deserialize(reviewForm);
                mReviews.append(review);
            }
        }
    }
    if (!mBook)
        return;
    const DBResourceRef record = resource();
    if (!uid.isEmpty())
        record->setValueForKey(QString(DBResource::kColumnUid), uid);
    record->setSort(sort.isEmpty() ? titleForSort() : sort);
}
