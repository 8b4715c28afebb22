#pragma once
// ZNTCitationStyle: one variant of a citation style: the publication type
// codes it serves, a format text and the data template from which the
// references of those types are built. A thin property bag: its whole state
// is the property dictionary, keys
//   "types"  the type codes, one text, codes joined by "," (no blanks)
//   "format" the format text; carried, never interpreted
//   "data"   the data template
// A variant made from a dictionary keeps that very dictionary (no copy), so
// its style can write itself back by collecting the variants' dictionaries.
// It is never read from or written to a file of its own: the file forms do
// nothing. Owned by its style (shared_ptr); one thread at a time. Nothing
// fails: a missing key reads as the empty text.

#include "core/ZNTObjectWithProperties.h"

#include <QStringList>
#include <memory>

namespace ZNTCitationLib {

class ZNTCitationStyle : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    using ZNTObjectWithProperties::deserialize;
    using ZNTObjectWithProperties::serialize;

    ZNTCitationStyle() = default;
    explicit ZNTCitationStyle(const Dictionary& description); // adopts it; none leaves an empty one

    void deserialize(const FolderItem& file) override;       // does nothing
    void serialize(const FolderItem& file) override;         // does nothing

    // "types" split at every ","; pieces unaltered (blanks and letter case
    // kept). An empty or missing text gives no code at all, so a variant
    // without codes serves no book.
    virtual QStringList types() const;
    virtual void setTypes(const QStringList& types);          // joined with ","
    // Whether types() holds code, letter case ignored, nothing trimmed.
    virtual bool hasType(const QString& code) const;

    QString format() const;
    void setFormat(const QString& format);
    QString dataTemplate() const;
    void setDataTemplate(const QString& data);
};

using ZNTCitationStyleRef = std::shared_ptr<ZNTCitationStyle>;

} // namespace ZNTCitationLib
