#pragma once
// DBLocation: a row of table "location", the stored form of a data reference
// (ZNTDataReference): its kind, its content bytes and its label. It holds
// the location of a book's format file and the web location of a collection
// or a contributor. See DBObjectCore for the rules every record keeps.
//
// Columns (frozen): "id" integer, "data" bytes (content), "label" text,
// "type" text (dataType: "urlType", "pathType", "binaryType:..." ...).
//
// A file kept inside a library folder is named by a library-relative
// location: its kind contains the library path tag (letter case ignored;
// every test is this containment, never equality) and its content is the
// file's path below the library folder, components joined by "/".
//
// The dictionary form (serialize/deserialize: collection and contributor
// exchange files) holds three texts: "label", "data" in Base64 (lines of 76
// characters) and "type".

#include "core/ZNTDataReference.h"
#include "database/records/DBObjectCore.h"

#include <optional>

class DBLocation : public DBObjectCore {
public:
    using DBObjectCore::deserialize;
    using DBObjectCore::serialize;

    static constexpr QLatin1String kTable{"location"};
    static constexpr QLatin1String kColumnData{"data"};
    static constexpr QLatin1String kColumnLabel{"label"};
    static constexpr QLatin1String kColumnType{"type"};
    // Frozen: stored in the location rows of every library.
    static constexpr QLatin1String kLibraryPathTag{"quernfield.folvane.path"};

    // The kind of a library-relative location, "binaryType:quernfield.folvane.path".
    static QString libraryRelativeKind();
    // Whether a kind names a library-relative location (contains the tag).
    static bool isLibraryRelativeKind(const QString& kind);

    DBLocation() = default;
    explicit DBLocation(const Dictionary& data) : DBObjectCore(data) {}
    DBLocation(const QByteArray& content, const QString& kind);
    // Content, kind and label of a valid reference; an empty record otherwise.
    explicit DBLocation(const std::shared_ptr<const ZNTCoreLib::ZNTDataReference>& reference);

    QString nameOfAssociatedDBTable() const override; // "location"
    bool isStorable() const override;                // content present and dataType not empty

    std::optional<QByteArray> content() const;       // none when absent
    void setContent(const std::optional<QByteArray>& content); // none removes the value
    QString label() const;
    void setLabel(const QString& label);
    QString dataType() const;
    void setDataType(const QString& kind);

    // A new reference made from content and kind, labelled with label.
    std::shared_ptr<ZNTCoreLib::ZNTDataReference> toDataReference() const;

    Dictionary serialize() const override;           // a new dictionary; "data" empty without content
    void deserialize(const Dictionary& data) override; // none changes nothing; missing keys read as ""

protected:
    // The same columns, id included, in a dictionary of its own (values shared).
    ZNTObjectRef p_clone() const override;
};

using DBLocationRef = std::shared_ptr<DBLocation>;
