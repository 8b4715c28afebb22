#pragma once
// DBAnnotations: a row of table "annotations", one text with a role,
// attached to a book, a collection or a contributor (the library keeps the
// attachments in its link tables). See DBObjectCore for the rules every
// record keeps.
//
// Columns (frozen): "id" integer, "content" text, "role" text. Roles
// (frozen): "note", "kwd", "descrpt", "source", "citraw", "uid" (an
// identifier as its type, "^" and its value).

#include "database/records/DBObjectCore.h"

class DBAnnotations : public DBObjectCore {
public:
    static constexpr QLatin1String kTable{"annotations"};
    static constexpr QLatin1String kColumnContent{"content"};
    static constexpr QLatin1String kColumnRole{"role"};
    static constexpr QLatin1String kRoleNote{"note"};
    static constexpr QLatin1String kRoleKeyword{"kwd"};
    static constexpr QLatin1String kRoleDescription{"descrpt"};
    static constexpr QLatin1String kRoleSource{"source"};
    static constexpr QLatin1String kRoleCitationData{"citraw"};
    static constexpr QLatin1String kRoleIdentifier{"uid"};

    DBAnnotations() = default;
    explicit DBAnnotations(const Dictionary& data) : DBObjectCore(data) {}
    // Through the setters: an empty text leaves its column absent.
    DBAnnotations(const QString& content, const QString& role);
    // A record of its own with the other's content, role and id; no owner.
    DBAnnotations(const DBAnnotations& other);
    // The same from a shared record; none gives an empty record.
    explicit DBAnnotations(const std::shared_ptr<const DBAnnotations>& other);

    QString nameOfAssociatedDBTable() const override; // "annotations"
    bool isStorable() const override;                // content is not empty

    QString content() const;
    void setContent(const QString& content);         // the empty text is ignored
    QString role() const;
    void setRole(const QString& role);               // the empty text is ignored

protected:
    ZNTObjectRef p_clone() const override;           // the copy constructor's record
};

using DBAnnotationsRef = std::shared_ptr<DBAnnotations>;
