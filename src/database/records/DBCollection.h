#pragma once
// DBCollection: a row of table "collection", a collection or series of books.
// See DBObjectCore for the rules every record keeps.
//
// Columns (frozen): "id", "pictureID" (its cover in "pictures") and
// "locationID" (its web location in "location") integers; "title", "sort",
// "accrualPolicy", "accrualPeriodicity" and "uid" (read only; made by the
// constructor) texts; "rating" double.
// Removing the record removes its location and cover rows (its links, in
// that order).

#include "database/records/DBObjectCore.h"

class DBCollection : public DBObjectCore {
public:
    static constexpr QLatin1String kTable{"collection"};
    static constexpr QLatin1String kColumnTitle{"title"};
    static constexpr QLatin1String kColumnPictureID{"pictureID"};
    static constexpr QLatin1String kColumnSort{"sort"};
    static constexpr QLatin1String kColumnRating{"rating"};
    static constexpr QLatin1String kColumnAccrualPolicy{"accrualPolicy"};
    static constexpr QLatin1String kColumnAccrualPeriodicity{"accrualPeriodicity"};
    static constexpr QLatin1String kColumnUid{"uid"};
    static constexpr QLatin1String kColumnLocationID{"locationID"};
    static constexpr QLatin1String kUntitled{"Untitled Collection"};

    DBCollection() = default;                        // an empty record (no uid): for rows built by hand
    explicit DBCollection(const Dictionary& data) : DBObjectCore(data) {}
    // A new collection: a fresh "uid" and the title ("Untitled Collection" when empty).
    explicit DBCollection(const QString& title);

    QString nameOfAssociatedDBTable() const override; // "collection"
    bool isStorable() const override;                // title is not empty
    QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> links() const override; // "locationID", "pictureID"

    QString title() const;
    void setTitle(const QString& title);             // the empty text is ignored
    qint64 pictureID() const;
    void setPictureID(qint64 id);
    QString sort() const;
    void setSort(const QString& sort);
    double rating() const;
    void setRating(double rating);
    QString accrualPolicy() const;
    void setAccrualPolicy(const QString& policy);
    QString accrualPeriodicity() const;
    void setAccrualPeriodicity(const QString& periodicity);
    QString uid() const;
    qint64 locationID() const;
    void setLocationID(qint64 id);

protected:
    // The link of "pictureID" or "locationID" (letter case ignored; the
    // from-field is the key as passed); none for any other key.
    ZNTDatabaseLib::ZNTDBStorableLinkRef p_createLinkForKey(const QString& key) const;
    // Same columns (values shared, id and uid included), same owner.
    ZNTObjectRef p_clone() const override;
};

using DBCollectionRef = std::shared_ptr<DBCollection>;
