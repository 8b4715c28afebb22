#pragma once
// DBResourceFormat: a row of table "resourceFormat", one file of a book in
// one format, or one book folder (an RTFD package or an HTML book folder):
// its extension, size, description, the book it belongs to and where it
// lies. A localised version of a book is a format record whose description
// holds "localizedversion=" and a language code. See DBObjectCore for the
// rules every record keeps.
//
// Columns (frozen): "id", "resourceID" (the book's "resource" row) and
// "locationID" (its "location" row) integers; "format" text (the extension
// as the file name writes it); "length" double in units of "lengthUnit"
// ("Kb", 1024 bytes, for a record made from a file); "description" text.
//
// Beside the columns: location (the file's data reference, none until set;
// the library database stores it as a "location" row and writes that row's
// id into "locationID") and hiddenToDB (while set, the library database
// stores neither the format nor its location when it adds the book).

#include "core/FolderItem.h"
#include "core/ZNTDataReference.h"
#include "database/records/DBObjectCore.h"

class DBResourceFormat : public DBObjectCore {
public:
    static constexpr QLatin1String kTable{"resourceFormat"};
    static constexpr QLatin1String kColumnResourceID{"resourceID"};
    static constexpr QLatin1String kColumnFormat{"format"};
    static constexpr QLatin1String kColumnLength{"length"};
    static constexpr QLatin1String kColumnLengthUnit{"lengthUnit"};
    static constexpr QLatin1String kColumnDescription{"description"};
    static constexpr QLatin1String kColumnLocationID{"locationID"};
    static constexpr QLatin1String kLocalizedMarker{"localizedversion="}; // frozen
    static constexpr QLatin1String kUnitKilobytes{"Kb"};                  // frozen

    using DataReferenceRef = std::shared_ptr<ZNTCoreLib::ZNTDataReference>;

    DBResourceFormat() = default;
    explicit DBResourceFormat(const Dictionary& data) : DBObjectCore(data) {}
    // An empty record, marked as a localised version when language has
    // exactly two characters.
    explicit DBResourceFormat(const QString& language);
    // The record of an existing file, or of a folder that is an RTFD package
    // or an HTML book (its direct files' sizes added up): a "urlType"
    // location of the item, the size in "Kb", the extension as written, and
    // the localised-version mark for a two-character language. A missing
    // item, or any other folder, gives an empty (unstorable) record.
    DBResourceFormat(const FolderItem& item, const QString& language);

    QString nameOfAssociatedDBTable() const override; // "resourceFormat"
    bool isStorable() const override;                // format not empty and resourceID not 0
    QList<ZNTDatabaseLib::ZNTDBStorableLinkRef> links() const override; // "locationID" -> location.id

    qint64 resourceID() const;
    void setResourceID(qint64 id);                   // always stored
    QString format() const;
    void setFormat(const QString& format);           // the empty text is ignored
    double length() const;
    void setLength(double length);                   // 0 is ignored
    QString lengthUnit() const;
    void setLengthUnit(const QString& unit);         // the empty text is ignored
    QString description() const;
    // The empty text is ignored, and so is every value once the record is a
    // localised version.
    void setDescription(const QString& description);
    qint64 locationID() const;
    void setLocationID(qint64 id);                   // always stored

    bool isLocalized() const;                        // the description holds the marker (letter case ignored)
    // The code after "=" of a localised description split in exactly two
    // parts; empty otherwise.
    QString localizedLanguage() const;

    DataReferenceRef location() const { return mLocation; } // shared: the book compares locations by identity
    void setLocation(const DataReferenceRef& location) { mLocation = location; }
    bool hiddenToDB() const { return mHiddenToDB; }
    void setHiddenToDB(bool hidden) { mHiddenToDB = hidden; }

protected:
    // Same columns (values shared, id included), same owner and hidden
    // state, and a location of its own with the same content.
    ZNTObjectRef p_clone() const override;

private:
    DataReferenceRef mLocation;
    bool mHiddenToDB = false;
};

using DBResourceFormatRef = std::shared_ptr<DBResourceFormat>;
