#pragma once
// ZNTMDItem: what the file search knows about one file. Its attributes are
// those of the file system, "kMDItemPath", "kMDItemFSName",
// "kMDItemDisplayName" (the name), "kMDItemKind" (the format's description,
// for a format the registry knows) and "kMDItemContentModificationDate"
// (QDateTime), followed by those of the installed attribute reader (lists
// as QStringList). They are read once, on first use.
//
// Used by one thread at a time (the finder's worker); the reader is
// process-wide. The constructors raise ZNTException (sender: the item):
//   -50   "Invalid Path"        the path is empty or names nothing
//   -108  "Nil Object Passed"   a null FolderItem
//   1000  "File not existing"   a FolderItem whose file does not exist
// Everything else answers none or empty: value() of an absent attribute is
// none (ask keys() first).

#include "core/FolderItem.h"
#include "core/Pair.h"
#include "core/ZNTObject.h"
#include "staging/spotlight/ZNTMDAttributeReader.h"

#include <QStringList>
#include <memory>

namespace ZNTSpotlightLib {

class ZNTMDItem : public ZNTCoreLib::ZNTObject {
public:
    explicit ZNTMDItem(const QString& path);
    explicit ZNTMDItem(const FolderItem& file);

    // The attribute names, filled on the first call and kept while the item lives.
    const QStringList& keys() const;
    QVariant value(const QString& name) const;   // names match without regard to case
    bool hasKey(const QString& name) const;
    // (name, value) for each asked name the item has, in the item's order.
    QList<Pair> values(const QStringList& names) const;
    FolderItem file() const;
    QString path() const { return mPath; }

    static void setAttributeReader(std::shared_ptr<const ZNTMDAttributeReader> reader);
    static std::shared_ptr<const ZNTMDAttributeReader> attributeReader();

private:
    friend class ZNTMDQuery;
    struct FoundByQuery {};
    ZNTMDItem(FoundByQuery, const QString& path) : mPath(path) {} // a result: no check, the file may be gone since

    void pp_load() const;

    QString mPath;
    mutable bool mLoaded = false;
    mutable QList<std::pair<QString, QVariant>> mAttributes;
    mutable QStringList mmKeys;
};

} // namespace ZNTSpotlightLib
