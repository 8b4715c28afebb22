#pragma once
// What a search result knows beyond the file system: a higher layer (the
// e-book records) installs one reader for the process with
// ZNTMDItem::setAttributeReader. It answers the attributes it finds in a
// file, for example "kMDItemTitle" (text), "kMDItemAuthors",
// "kMDItemPublishers", "kMDItemKeywords", "kMDItemLanguages" (QStringList),
// in the order to list them; nothing for a file it cannot read.
// Called on whichever thread reads a result (the finder's worker), possibly
// on several at once: an implementation must be thread-safe. It must not throw.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

namespace ZNTSpotlightLib {

class ZNTMDAttributeReader {
public:
    virtual ~ZNTMDAttributeReader() = default;
    virtual QList<std::pair<QString, QVariant>> attributes(const QString& path) const = 0;
};

} // namespace ZNTSpotlightLib
