#pragma once
// DBResource: a book's row of table "resource". The book model maps its
// metadata to and from it (AppBook); the library database fetches, inserts,
// updates and removes it. See DBObjectCore for the rules every record keeps.
//
// Columns (frozen: the names of the library table):
//   "id" integer        "title" text          "pubblicationDate" date text
//   "type" text (a book-type key, not its label)  "genre" text
//   "uid" text (read only; made by the constructor)  "pictureID" integer
//   "rating" double     "sort" text           "language" text
//   "audience" text     "rightsHolder" text (holders joined by "|")
//   "status" integer (the book's status bits)
//
// The publication date may be missing: an empty or absent column reads as no
// date, never as today, and nothing here writes a date in its place. A date
// is stored as "YYYY-MM-DD"; a book whose source gave only a year or a month
// keeps "YYYY" or "YYYY-MM" (pubblicationDateText), which every date reader
// of the program takes as the first day of that period.
//
// Beside the columns a record may carry its history row (objectHistory),
// which the library database attaches; it is never written with the record.
// Removing the record removes its picture row (the one link it declares).

#include "database/records/DBObjectCore.h"
#include "database/records/DBObjectHistory.h"

#include <optional>

class DBResource : public DBObjectCore {
public:
    static constexpr QLatin1String kTable{"resource"};
    static constexpr QLatin1String kColumnTitle{"title"};
    static constexpr QLatin1String kColumnPubblicationDate{"pubblicationDate"};
    static constexpr QLatin1String kColumnType{"type"};
    static constexpr QLatin1String kColumnGenre{"genre"};
    static constexpr QLatin1String kColumnUid{"uid"};
    static constexpr QLatin1String kColumnPictureID{"pictureID"};
    static constexpr QLatin1String kColumnRating{"rating"};
    static constexpr QLatin1String kColumnSort{"sort"};
    static constexpr QLatin1String kColumnLanguage{"language"};
    static constexpr QLatin1String kColumnAudience{"audience"};
    static constexpr QLatin1String kColumnRightsHolder{"rightsHolder"};
    static constexpr QLatin1String kColumnStatus{"status"};
    static constexpr QLatin1String kUntitled{"Untitled"};

    DBResource() = default;                          // an empty record (no uid): for rows built by hand
    explicit DBResource(const Dictionary& data) : DBObjectCore(data) {}
    // A new book record: a fresh "uid", the title ("Untitled" when empty)
    // and rating 0.0; no other column.
    explicit DBResource(const QString& title);

    QString nameOfAssociatedDBTable() const override; // "resource"
    bool isStorable() const override;                // title is not empty
    QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> links() const override; // "pictureID" -> pictures.id

    QString title() const;
    void setTitle(const QString& title);
    // None when the column is empty, absent or no date.
    std::optional<QDate> pubblicationDate() const;
    // Stores the day as "YYYY-MM-DD"; an invalid date leaves the column as it was.
    void setPubblicationDate(const QDate& date);
    // The column's text as stored; setting it stores the text as given.
    QString pubblicationDateText() const;
    void setPubblicationDateText(const QString& text);
    QString type() const;
    void setType(const QString& type);
    QString genre() const;
    void setGenre(const QString& genre);
    QString uid() const;
    qint64 pictureID() const;
    void setPictureID(qint64 id);
    double rating() const;
    void setRating(double rating);
    QString sort() const;
    void setSort(const QString& sort);
    QString language() const;
    void setLanguage(const QString& language);
    QString audience() const;
    void setAudience(const QString& audience);
    QString rightsHolder() const;
    void setRightsHolder(const QString& holders);
    qint64 status() const;
    void setStatus(qint64 status);

    DBObjectHistoryRef objectHistory() const { return mHistory; } // none until attached
    // Attaches history when it is given and valid; otherwise the attached one stays.
    void setObjectHistory(const DBObjectHistoryRef& history);

protected:
    // The link of a column this class links ("pictureID", letter case
    // ignored; the from-field is the key as passed); none for any other.
    ZNTDatabaseLib::ZNTDBStorableLinkRef p_createLinkForKey(const QString& key) const;
    // Same id, uid and columns (values shared), same owner, no history.
    ZNTObjectRef p_clone() const override;

private:
    DBObjectHistoryRef mHistory;
};

using DBResourceRef = std::shared_ptr<DBResource>;
