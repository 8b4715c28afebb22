// AppBook: the dictionary form, the content of a book package's
// "metadata.plist", the base of a dragged book's text and an entry of the
// citation engine's book list. The keys and how each value is written and
// read are the book-list form's (ebook/record/BookListForm.h), which the
// engine reads with too; the book adds its status, its library record's
// uid and sort title, its reviews (DBReviews dictionaries), and writes the
// book-type code (typeCode), never its label; a form's code is kept as read.
#include "model/book/AppBook.h"

#include "ebook/record/BookListForm.h"

Dictionary AppBook::serialize() const
{
    ZNTEBookLib::BookListOwnerValues owner;
    owner.status = mStatus;
    if (!pp_book())
        return ZNTEBookLib::bookListForm(nullptr, owner);
    const DBResourceRef record = resource();
    owner.uid = record->uid();
    owner.sort = record->sort();
    QVariantList reviews;
    for (const DBReviewsRef& review : mReviews) {
        if (review)
            reviews.append(review->serialize().toVariant());
    }
    owner.reviews = reviews;
    return ZNTEBookLib::bookListForm(pp_book().get(), owner, [this](const QString&) { return typeCode(); });
}

void AppBook::deserialize(const Dictionary& form)
{
    if (form.isNull())
        return;
    // The code, as the book keeps it.
    const ZNTEBookLib::BookListOwnerValues owner =
        ZNTEBookLib::readBookListForm(form, pp_book().get(), [](const QString& code) { return code; });
    if (owner.status)
        mStatus = *owner.status; // as stored: no coupling between the bits
    if (!pp_book())
        return;
    if (owner.reviews.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant& element : owner.reviews.toList()) {
            const Dictionary reviewForm = Dictionary::fromVariant(element);
            if (reviewForm.isNull())
                continue;
            auto review = std::make_shared<DBReviews>();
            review->deserialize(reviewForm);
            mReviews.append(review);
        }
    }
    const DBResourceRef record = resource();
    if (!owner.uid.isEmpty())
        record->setValueForKey(QString(DBResource::kColumnUid), owner.uid);
    record->setSort(owner.sort.isEmpty() ? titleForSort() : owner.sort);
}
