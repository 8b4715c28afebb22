#pragma once
// AppBookCollection: one collection of books (a user's collection or a
// publisher's series) over its DBCollection record, with what the library
// keeps beside it: its annotation rows (notes, description, identifier), its
// reviews, its cover picture, its location and the position of the book
// that led to it. Runs no SQL: the library database builds and stores it.
//
// Ownership: the record, lists, picture and location are held by shared
// reference; annotations() and availableReviews() hand out the held lists
// (a caller that changes them changes the collection); notes() is a new
// list of the held annotation objects.
//
// Exchange file ".fvser": serialize()/deserialize() give its dictionary;
// exportTo() writes it into a folder (named after the title, made safe),
// importFile() reads one back. Status UnreadableFile when a file cannot be read.
// A value of the wrong kind in a file ("identifier", "location" not a
// dictionary, "reviews" not an array) throws ZNTException (-1700) after the
// keys before it took effect.
//
// One thread at a time; no locks.
#include "core/Pair.h"
#include "core/ZNTObject.h"
#include "database/records/DBAnnotations.h"
#include "database/records/DBCollection.h"
#include "database/records/DBLocation.h"
#include "database/records/DBReviews.h"
#include "model/book/AppExchangeFile.h"

#include <QImage>
#include <QList>
#include <optional>

class AppBookCollection : public ZNTCoreLib::ZNTObject {
public:
    using ZNTObject::deserialize;
    using ZNTObject::serialize;
    using AnnotationList = QList<DBAnnotationsRef>;
    using ReviewList = QList<DBReviewsRef>;

    static constexpr QLatin1String kExtension{"fvser"};

    // A new record with that title ("Untitled Collection" when empty) and a fresh uid.
    explicit AppBookCollection(const QString& title);
    // Holds record itself (none allowed: then not valid).
    explicit AppBookCollection(const DBCollectionRef& record);
    // A new untitled collection with the file imported into it.
    explicit AppBookCollection(const FolderItem& file);

    DBCollectionRef collection() const { return mDBCollection; }
    DBCollectionRef toDBCollection() const { return mDBCollection; }

    bool isValid() const override;                   // a record is held and is valid
    bool existsInDB() const;                         // a record is held and its id != 0

    const AnnotationList& annotations() const { return mAnnotations; }
    AnnotationList& annotations() { return mAnnotations; }
    void setAnnotations(const AnnotationList& list) { mAnnotations = list; }
    AnnotationList notes() const;                    // role "note", in list order
    // Removes every note, then appends the "note" annotations of list (others skipped).
    void setNotes(const AnnotationList& list);

    QString description() const;                     // first "descrpt"; "" when none
    void setDescription(const QString& text);
    std::optional<Pair> identifier() const;          // first "uid" as type^value
    void setIdentifier(const std::optional<Pair>& identifier);

    const ReviewList& availableReviews() const { return mReviews; }
    ReviewList& availableReviews() { return mReviews; }
    void setAvailableReviews(const ReviewList& list) { mReviews = list; }
    // Each review through p_addReview; a missing review throws ZNTException (-108).
    void addReview(const ReviewList& list);
    template <class... R>
    void addReviews(const R&... reviews) { addReview(ReviewList{reviews...}); }

    QImage image() const { return mImage; }
    void setImage(const QImage& image) { mImage = image; }
    DBLocationRef location() const { return mDBLocation; }
    void setLocation(const DBLocationRef& location) { mDBLocation = location; }
    // The book's number in the collection, a fraction kept; -1: none.
    double indexOfAssociatedBook() const { return mindexOfAssociatedBook; }
    void setIndexOfAssociatedBook(double index) { mindexOfAssociatedBook = index; }

    QString metadataSourceType;                      // set by the web-service conversion

    Dictionary serialize() const override;
    void deserialize(const Dictionary& data) override;
    // Writes "<title>.fvser" into folder (or the folder holding a file).
    // None when not valid, the folder is missing, or the write failed.
    FolderItem exportTo(const FolderItem& folder) const;
    // What exportTo() writes, to be written elsewhere (a worker); no data when not valid.
    AppExchangeFile::Form exportForm() const;
    // False for no item or an extension other than "fvser"; true otherwise,
    // also when reading failed (status UnreadableFile).
    bool importFile(const FolderItem& file);

    // The texts of an array value, in order; an empty list for anything else.
    static QStringList p_stringValues(const QVariant& value);

protected:
    void p_addReview(const DBReviewsRef& review);
    // A collection of its own for another thread: copies of the record (same
    // owner), annotations, reviews and location; the picture and the book's
    // number as they are.
    ZNTObjectRef p_clone() const override;

private:
    DBAnnotationsRef pp_firstWithRole(QLatin1String role) const;

    DBCollectionRef mDBCollection;
    QImage mImage;
    ReviewList mReviews;
    AnnotationList mAnnotations;
    DBLocationRef mDBLocation;
    double mindexOfAssociatedBook = -1;
};
using AppBookCollectionRef = std::shared_ptr<AppBookCollection>;
