#pragma once
// DBReviews: a row of table "reviews", one review of a book or a collection.
// See DBObjectCore for the rules every record keeps.
//
// Columns (frozen): "id" integer; "content" text; "pubDate" calendar-date
// text ("YYYY-MM-DD"); "source" text: who wrote it, "myreview" for the
// user's own review. The marker is what is stored and written everywhere;
// source() shows it as the localised text of "My Review", for display only.
//
// Dictionary form (book packages, review lists of book folders, collection
// exchange files): "content", "pubDate" and "source" texts. The user's own
// review is written with the marker "myreview", never with its label, so a
// package read in another language still knows it; the English "My Review"
// (as files of older versions hold) is read back as the marker.
//
// Whether a review is the user's own goes by the stored source alone: the
// marker or the English "My Review", letter case ignored. The label of the
// current interface language is never compared: the answer, and what the
// dictionary form writes, must not change with the language.
//
// A review is valid, and may be stored, only while its content is not empty.

#include "database/records/DBObjectCore.h"

class DBReviews : public DBObjectCore {
public:
    using DBObjectCore::deserialize;
    using DBObjectCore::serialize;

    static constexpr QLatin1String kTable{"reviews"};
    static constexpr QLatin1String kColumnContent{"content"};
    static constexpr QLatin1String kColumnPubDate{"pubDate"};
    static constexpr QLatin1String kColumnSource{"source"};
    static constexpr QLatin1String kOwnReviewMarker{"myreview"};   // frozen
    static constexpr QLatin1String kOwnReviewLabelKey{"My Review"}; // localisation key

    DBReviews();                                     // an empty own review
    explicit DBReviews(const Dictionary& data) : DBObjectCore(data) {}
    explicit DBReviews(const QString& content);      // an own review with that text

    bool isValid() const override;                   // content is not empty
    QString nameOfAssociatedDBTable() const override; // "reviews"
    bool isStorable() const override;                // content is not empty

    QString content() const;
    void setContent(const QString& content);         // stored as given, the empty text too
    // The day of "pubDate" (at midnight); the current date and time when the
    // column is empty, absent or no date.
    QDateTime creationDate() const;
    void setCreationDate(const QDate& date);         // stores the day; an invalid date changes nothing
    // The stored source; the marker shows as the localised text of "My Review".
    QString source() const;
    void setSource(const QString& source);           // stored as given
    // The stored source is the marker, or the English "My Review".
    bool isOwnReview() const;

    Dictionary serialize() const override;           // a new dictionary of three texts
    // None changes nothing; missing keys read as "" (and replace a default
    // source); "pubDate" is stored as it is; other keys and columns stay.
    void deserialize(const Dictionary& data) override;

protected:
    // A new review holding this one's columns (values shared, id included), no owner.
    ZNTObjectRef p_clone() const override;
};

using DBReviewsRef = std::shared_ptr<DBReviews>;
