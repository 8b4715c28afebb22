/*
 * Keeps a book collection's record together with its annotations, reviews, picture and location,
 * and turns the whole into a keyed dictionary and back for the exchange file. Notes, description
 * and identifier have no fields of their own: they are entries of one shared annotation list, told
 * apart by role, so their getters search that list and their setters edit it. On export,
 * exportTo() takes the dictionary from serialize() through exportForm() and leaves the writing to
 * AppExchangeFile. On import, importFile() checks the extension and hands the file to the base
 * class, while deserialize() applies a dictionary key by key. The collection record has to be
 * there first, since serialize() throws without one and deserialize() does nothing.
 */
#include "model/book/AppBookCollection.h"

#include "core/Variant.h"
#include "core/ZNTException.h"
#include "database/records/RecordValues.h"
#include "model/book/AppExchangeFile.h"

#include <QDate>

namespace {
constexpr qint64 kTypeError = -1700;

// A null annotation matches no role, so the callers can walk the list without testing each entry
// first.
bool pp_roleIs(const DBAnnotationsRef& a, QLatin1String role)
{
    return a && a->role().compare(role, Qt::CaseInsensitive) == 0;
}

// Turns a wrong kind of value into an exception that names the key, so that deserialize() never
// goes on to read fields from a null dictionary.
Dictionary pp_dictionaryValue(const QVariant& value, const char* key)
{
    const Dictionary d = Dictionary::fromVariant(value);
    if (d.isNull())
        throw ZNTCoreLib::ZNTException(kTypeError, QStringLiteral("\"%1\" is not a dictionary").arg(QLatin1String(key)));
    return d;
}
} // namespace

AppBookCollection::AppBookCollection(const QString& title)
    : mDBCollection(std::make_shared<DBCollection>(title))
{
}

AppBookCollection::AppBookCollection(const DBCollectionRef& record) : mDBCollection(record) {}

// The untitled record is made before the import because deserialize() returns at once when no
// record is held. The result of importFile() is not kept: a file with another extension simply
// leaves an untitled collection.
AppBookCollection::AppBookCollection(const FolderItem& file)
    : mDBCollection(std::make_shared<DBCollection>(QString()))
{
    importFile(file);
}

bool AppBookCollection::isValid() const
{
    return mDBCollection && mDBCollection->isValid();
}

ZNTObjectRef AppBookCollection::p_clone() const
{
    auto copy = std::make_shared<AppBookCollection>(
        mDBCollection ? std::dynamic_pointer_cast<DBCollection>(mDBCollection->clone()) : nullptr);
    // QImage shares its pixels and copies them on write, so plain assignment is enough here; the
    // records are mutable objects behind shared pointers and need real clones.
    copy->mImage = mImage;
    copy->mReviews = DBObjectCore::clonedRecords(mReviews);
    copy->mAnnotations = DBObjectCore::clonedRecords(mAnnotations);
    if (mDBLocation)
        copy->mDBLocation = std::dynamic_pointer_cast<DBLocation>(mDBLocation->clone());
    copy->mindexOfAssociatedBook = mindexOfAssociatedBook;
    copy->metadataSourceType = metadataSourceType;
    return copy;
}

bool AppBookCollection::existsInDB() const
{
    return mDBCollection && mDBCollection->exists();
}

DBAnnotationsRef AppBookCollection::pp_firstWithRole(QLatin1String role) const
{
    for (const DBAnnotationsRef& a : mAnnotations) {
        if (pp_roleIs(a, role))
            return a;
    }
    return nullptr;
}

AppBookCollection::AnnotationList AppBookCollection::notes() const
{
    AnnotationList out;
    for (const DBAnnotationsRef& a : mAnnotations) {
        if (pp_roleIs(a, DBAnnotations::kRoleNote))
            out.append(a);
    }
    return out;
}

void AppBookCollection::setNotes(const AnnotationList& list)
{
    // Runs backwards so that removing an entry does not shift the ones still to be visited.
    // Annotations of other roles keep their order, and the new notes go after them.
    for (qsizetype i = mAnnotations.size() - 1; i >= 0; --i) {
        if (pp_roleIs(mAnnotations.at(i), DBAnnotations::kRoleNote))
            mAnnotations.removeAt(i);
    }
    for (const DBAnnotationsRef& a : list) {
        if (pp_roleIs(a, DBAnnotations::kRoleNote))
            mAnnotations.append(a);
    }
}

QString AppBookCollection::description() const
{
    const DBAnnotationsRef a = pp_firstWithRole(DBAnnotations::kRoleDescription);
    return a ? a->content() : QString();
}

void AppBookCollection::setDescription(const QString& text)
{
    if (const DBAnnotationsRef a = pp_firstWithRole(DBAnnotations::kRoleDescription)) {
        // Through the dictionary: the record's setter ignores the empty text.
        a->data().setValue(QString(DBAnnotations::kColumnContent), text);
        return;
    }
    // Reached only when no description record exists yet. An empty text still adds a record, which
    // description() reads as "" just as it does when there is none.
    auto a = std::make_shared<DBAnnotations>(QString(), QString(DBAnnotations::kRoleDescription));
    a->data().setValue(QString(DBAnnotations::kColumnContent), text);
    mAnnotations.append(a);
}

std::optional<Pair> AppBookCollection::identifier() const
{
    const DBAnnotationsRef a = pp_firstWithRole(DBAnnotations::kRoleIdentifier);
    if (!a)
        return std::nullopt;
    // "isbn^123" gives the pair ("isbn", "123"). Text without a caret, including the empty text
    // left by clearing the identifier, splits into one piece and counts as no identifier.
    const QStringList parts = a->content().split(u'^');
    if (parts.size() < 2)
        return std::nullopt;
    return Pair(parts.at(0), parts.at(1));
}

// Clearing does not remove an existing record: its content becomes empty, and identifier() then
// reports none. With no record present, clearing adds nothing. A pair of two empty texts is not
// the same as clearing, because it is stored as "^".
void AppBookCollection::setIdentifier(const std::optional<Pair>& identifier)
{
    const QString text = identifier
        ? RecordValues::text(identifier->left) + u'^' + RecordValues::text(identifier->right)
        : QString();
    if (const DBAnnotationsRef a = pp_firstWithRole(DBAnnotations::kRoleIdentifier)) {
        a->data().setValue(QString(DBAnnotations::kColumnContent), text);
        return;
    }
    if (text.isEmpty())
        return;
    mAnnotations.append(std::make_shared<DBAnnotations>(text, QString(DBAnnotations::kRoleIdentifier)));
}

void AppBookCollection::addReview(const ReviewList& list)
{
    for (const DBReviewsRef& review : list)
        p_addReview(review);
}

void AppBookCollection::p_addReview(const DBReviewsRef& review)
{
    // A missing review is an error, whereas one that is present but not valid is dropped silently.
    // When addReview() passes a list, the reviews before a missing one have already been added.
    if (!review)
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("no review"), this);
    if (!review->isValid())
        return;
    for (const DBReviewsRef& held : mReviews) {
        // Ids say "the same review" only when both are stored: two new
        // reviews (id 0) are told apart by their text.
        if (held->id() != 0 && held->id() == review->id())
            return;
        // Also applies when the ids differ: a stored review 7 saying "Good" keeps out a stored
        // review 9 saying "good".
        if (held->content().compare(review->content(), Qt::CaseInsensitive) == 0)
            return;
    }
    mReviews.append(review);
}

QStringList AppBookCollection::p_stringValues(const QVariant& value)
{
    QStringList out;
    // Only the two list types are unpacked. For anything else the result is empty, which makes
    // deserialize() call setNotes() with no notes and so clear the held ones.
    if (value.metaType() != QMetaType::fromType<QVariantList>()
        && value.metaType() != QMetaType::fromType<QStringList>())
        return out;
    for (const QVariant& v : value.toList())
        out.append(RecordValues::text(v));
    return out;
}

Dictionary AppBookCollection::serialize() const
{
    if (!mDBCollection)
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("no collection record"), this);
    Dictionary d = Dictionary::create();
    d.setValue(QStringLiteral("title"), mDBCollection->title());
    d.setValue(QStringLiteral("sort"), mDBCollection->sort());
    d.setValue(QStringLiteral("uid"), mDBCollection->uid());
    d.setValue(QStringLiteral("accrualperiodicity"), mDBCollection->accrualPeriodicity());
    d.setValue(QStringLiteral("accrualpolicy"), mDBCollection->accrualPolicy());
    d.setValue(QStringLiteral("rating"), mDBCollection->rating());
    if (const auto id = identifier()) {
        Dictionary pair = Dictionary::create();
        pair.setValue(QStringLiteral("type"), RecordValues::text(id->left));
        pair.setValue(QStringLiteral("value"), RecordValues::text(id->right));
        d.setValue(QStringLiteral("identifier"), pair.toVariant());
    }
    const QString text = description();
    // The text travels as base64 of its UTF-8 bytes, and deserialize() undoes both steps. An empty
    // description writes no key, so reading the file leaves the reader's description as it was.
    if (!text.isEmpty())
        d.setValue(QStringLiteral("description"), RecordValues::base64Lines(text.toUtf8()));
    if (!mImage.isNull())
        d.setValue(QStringLiteral("image"), AppExchangeFile::pictureText(mImage));
    if (mDBLocation)
        d.setValue(QStringLiteral("location"), mDBLocation->serialize().toVariant());
    QVariantList noteTexts;
    for (const DBAnnotationsRef& a : notes())
        noteTexts.append(a->content());
    // Written even when empty, unlike the reviews: reading such a file into a collection replaces
    // its notes with none.
    d.setValue(QStringLiteral("notes"), noteTexts);
    if (!mReviews.isEmpty()) {
        QVariantList reviews;
        for (const DBReviewsRef& r : mReviews) {
            Dictionary rd = r->serialize();
            // A review without a publication date is exported with today's date.
            if (RecordValues::text(rd.value(QStringLiteral("pubDate"))).isEmpty())
                rd.setValue(QStringLiteral("pubDate"), RecordValues::sqlDateText(QDate::currentDate()));
            reviews.append(rd.toVariant());
        }
        d.setValue(QStringLiteral("reviews"), reviews);
    }
    return d;
}

void AppBookCollection::deserialize(const Dictionary& data)
{
    if (data.isNull() || !mDBCollection)
        return;
    // Keys are applied in the dictionary's own order and matched without regard to letter case.
    // Unknown keys are skipped, and a key that is absent leaves its part of the collection
    // unchanged.
    for (const auto& entry : data) {
        const QString key = RecordValues::text(entry.first);
        const QVariant& value = entry.second;
        auto is = [&key](const char* name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (is("uid")) {
            mDBCollection->data().setValue(QString(DBCollection::kColumnUid), value);
        } else if (is("title")) {
            mDBCollection->setTitle(RecordValues::text(value));
        } else if (is("sort")) {
            mDBCollection->setSort(RecordValues::text(value));
        } else if (is("accrualperiodicity")) {
            mDBCollection->setAccrualPeriodicity(RecordValues::text(value));
        } else if (is("accrualpolicy")) {
            mDBCollection->setAccrualPolicy(RecordValues::text(value));
        } else if (is("identifier")) {
            const Dictionary id = pp_dictionaryValue(value, "identifier");
            setIdentifier(Pair(RecordValues::text(id.value(QStringLiteral("type"))),
                               RecordValues::text(id.value(QStringLiteral("value")))));
        } else if (is("description")) {
            setDescription(QString::fromUtf8(RecordValues::fromBase64Text(RecordValues::text(value))));
        } else if (is("image")) {
            // A picture that cannot be decoded leaves the held image in place.
            if (const auto picture = AppExchangeFile::pictureFromText(RecordValues::text(value)))
                mImage = *picture;
        } else if (is("notes")) {
            AnnotationList list;
            for (const QString& text : p_stringValues(value))
                list.append(std::make_shared<DBAnnotations>(text, QString(DBAnnotations::kRoleNote)));
            setNotes(list);
        } else if (is("reviews")) {
            if (value.metaType() != QMetaType::fromType<QVariantList>())
                throw ZNTCoreLib::ZNTException(kTypeError, QStringLiteral("\"reviews\" is not an array"), this);
            // Imported reviews are added to those already held, whereas imported notes replace
            // theirs. Elements that are not dictionaries are skipped without an error.
            for (const QVariant& element : value.toList()) {
                const Dictionary rd = Dictionary::fromVariant(element);
                if (rd.isNull())
                    continue;
                auto review = std::make_shared<DBReviews>();
                review->deserialize(rd);
                mReviews.append(review);
            }
        } else if (is("location")) {
            const Dictionary ld = pp_dictionaryValue(value, "location");
            mDBLocation = std::make_shared<DBLocation>();
            mDBLocation->deserialize(ld);
        }
    }
}

AppExchangeFile::Form AppBookCollection::exportForm() const
{
    // This test also guards the call below, since a valid collection has a record and serialize()
    // throws without one.
    if (!isValid())
        return {};
    return {serialize(), mDBCollection->title(), QString(DBCollection::kUntitled), QString(kExtension)};
}

FolderItem AppBookCollection::exportTo(const FolderItem& folder) const
{
    return AppExchangeFile::write(exportForm(), AppExchangeFile::exportFolder(folder));
}

bool AppBookCollection::importFile(const FolderItem& file)
{
    if (file.isNull() || file.extension().compare(kExtension, Qt::CaseInsensitive) != 0)
        return false;
    ZNTObject::deserialize(file);
    return true;
}
