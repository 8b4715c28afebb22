#pragma once
// ZNTBundledArchiveExtractor: what a reader of one family of containers (zip,
// CHM, folder, MOBI, ...) offers to the consumers that interpret packages:
// list the entries, give one entry's bytes, unpack one entry or all of them.
// An interface; one extractor may serve several consumers (held through
// std::shared_ptr), from one thread at a time.
//
// The contract every implementation keeps:
//  1. Whatever it writes lands inside the destination folder: no absolute
//     entry names, no ".." out of it, no writing through links. Use
//     entryDestination() to place an entry; an entry it refuses is not
//     written (extract gives none, extractAll leaves it out).
//  2. extract(destination, name) and extractAll(destination) give the
//     destination folder that now holds the entry or the package; none when
//     the request failed.
//  3. What a missing entry or source gives, and how a source is checked, is
//     the implementation's business; it reports, it does not throw for them.

#include "core/FolderItem.h"

#include <QByteArray>
#include <QSize>
#include <QStringList>
#include <memory>
#include <optional>

namespace ZNTArchiveLib {

class ZNTBundledArchiveExtractor {
public:
    virtual ~ZNTBundledArchiveExtractor() = default;

    virtual QStringList list() = 0;                                    // entry names
    virtual FolderItem extract(const FolderItem& destination, const QString& entryName) = 0;
    virtual std::optional<QByteArray> extract(const QString& entryName) = 0;
    virtual FolderItem extractAll(const FolderItem& destination) = 0;
    virtual FolderItem source() const = 0;                             // the package file or folder
    virtual void setSource(const FolderItem& source) = 0;              // none: no package
    virtual QStringList supportedFormats() const = 0;                  // lower-case extensions
    // Whether the source is a package whose files extractAll writes (an
    // archive, a book folder); false for a source that holds no files to
    // write (a PDF's pages are pictures made on demand, a text is its own
    // content). Told from what the extractor knows of the source: no disk.
    virtual bool unpacksWhole() const { return true; }
    // An entry that is a page picture, fitted into box (proportions kept),
    // where the container draws its pages at any size (a DjVu book's): the
    // reader asks for what it shows, not for a whole page it would shrink.
    // Any other entry, and every entry of other containers, as extract().
    virtual std::optional<QByteArray> extractPicture(const QString& entryName, const QSize& box)
    {
        Q_UNUSED(box);
        return extract(entryName);
    }

    // Where an entry of that name belongs under destination, or none when the
    // name would leave it: empty, absolute, holding ".." or NUL, or passing
    // through (or ending on) a link that is already there. "." and empty
    // parts are dropped ("a//./b" is "a/b"). Needs an existing destination.
    static FolderItem entryDestination(const FolderItem& destination, const QString& entryName);
    // Whether a name can be placed by its text alone (the first half of
    // entryDestination's test): not empty, not absolute, no ".." part, no
    // NUL, and some part other than "." or empty.
    static bool isConfinedName(const QString& entryName);
    // Whether item is folder itself or lies below it, by clean absolute paths
    // and, for what exists, by the paths with every link resolved.
    static bool isInside(const FolderItem& item, const FolderItem& folder);
};

using ZNTBundledArchiveExtractorRef = std::shared_ptr<ZNTBundledArchiveExtractor>;

} // namespace ZNTArchiveLib
