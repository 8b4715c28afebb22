#pragma once
// DBContributor: a row of table "contributor", an author or a publisher.
// See DBObjectCore for the rules every record keeps.
//
// Columns (frozen): "id", "pictureID" (in "pictures"), "descriptionID" (the
// "descrpt" annotation in "annotations") and "locationID" (in "location")
// integers; "name" and "sort" texts; "sortOrigin" (added by the library's
// version 7), how the sort form came (SortOrigin).
// Removing the record removes its description, picture and location rows
// (its links, in that order).
//
// Sort name: setting a name derives "sort" from it. A name that holds a
// comma (",", the Arabic "،" or the full-width "，") is in sort form already,
// and a name written in a script that puts the family name first (Han,
// Hiragana, Katakana, Hangul, Bopomofo: "山田 花子") sorts as written: both
// are their own sort names. Any other name is split at every single blank
// into words (two blanks give an empty word between them); one word is its
// own sort name; otherwise the last word, trimmed, followed by ",", then
// the other words, each trimmed, all joined by single blanks ("Alpha Beta
// Gamma" sorts as "Gamma, Alpha Beta"). Empty words stay, each adding a
// blank.
//
// Sort origin: a sort form a book's file states takes the place of one the
// library derived from the name, never of one a person typed or another
// file gave (takesFileSortForm). Setting the name or the sort leaves the
// origin as it was: whoever sets a sort says how it came.

#include "database/records/DBObjectCore.h"

class DBContributor : public DBObjectCore {
public:
    static constexpr QLatin1String kTable{"contributor"};
    static constexpr QLatin1String kColumnName{"name"};
    static constexpr QLatin1String kColumnSort{"sort"};
    static constexpr QLatin1String kColumnPictureID{"pictureID"};
    static constexpr QLatin1String kColumnDescriptionID{"descriptionID"};
    static constexpr QLatin1String kColumnLocationID{"locationID"};
    static constexpr QLatin1String kColumnSortOrigin{"sortOrigin"};

    // How the sort form came; the numbers are stored (frozen). Unknown is
    // every row written before the library kept it, and by a program that
    // does not know it.
    enum class SortOrigin : qint64 { Unknown = 0, Name = 1, File = 2, Typed = 3 };

    DBContributor() = default;
    explicit DBContributor(const Dictionary& data) : DBObjectCore(data) {}
    explicit DBContributor(const QString& name);     // through setName: an empty name sets nothing

    // The sort form of a name (see above).
    static QString sortNameFor(const QString& name);

    QString nameOfAssociatedDBTable() const override; // "contributor"
    bool isStorable() const override;                // name is not empty
    QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> links() const override; // "descriptionID", "pictureID", "locationID"

    QString name() const;
    // Stores the name unchanged and derives sort; the empty text changes nothing.
    void setName(const QString& name);
    QString sort() const;
    void setSort(const QString& sort);               // stored as given
    SortOrigin sortOrigin() const;                   // Unknown for a number of no origin
    void setSortOrigin(SortOrigin origin);
    // Whether a sort form a book's file states may replace sort: one derived
    // from the name (Name; for Unknown, an empty sort or one equal to what
    // the name gives).
    bool takesFileSortForm() const;
    qint64 pictureID() const;
    void setPictureID(qint64 id);
    qint64 descriptionID() const;
    void setDescriptionID(qint64 id);
    qint64 locationID() const;
    void setLocationID(qint64 id);

protected:
    // The link of "descriptionID", "pictureID" or "locationID" (letter case
    // ignored; the from-field is the key as passed); none for any other key.
    ZNTDatabaseLib::ZNTDBStorableLinkRef p_createLinkForKey(const QString& key) const;
    // Same columns (values shared, id included), same owner.
    ZNTObjectRef p_clone() const override;
};

using DBContributorRef = std::shared_ptr<DBContributor>;
