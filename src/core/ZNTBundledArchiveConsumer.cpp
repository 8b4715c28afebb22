/*
 * Forwards package operations to the active extractor and gives a neutral answer when there is
 * none. Most calls obtain the extractor through forwardee(), and hold it in a local reference for
 * the length of the call. Changing the extractor or its source ends in the p_extractorChanged()
 * hook, where subclasses refresh what they derived from the package.
 */
#include "core/ZNTBundledArchiveConsumer.h"

#include <utility>

namespace ZNTArchiveLib {

namespace {

// The extractor to forward to: asked through the virtual isValid() and
// activeExtractor(), so a subclass that overrides either changes every call.
ZNTBundledArchiveExtractorRef forwardee(const ZNTBundledArchiveConsumer& consumer)
{
    return consumer.isValid() ? consumer.activeExtractor() : nullptr;
}

} // namespace

bool ZNTBundledArchiveConsumer::isValid() const
{
    // Asks the virtual activeExtractor(), so overriding that alone keeps validity in step. Such an
    // override must not call this isValid(), or the two would recurse without end.
    return activeExtractor() != nullptr;
}

ZNTBundledArchiveExtractorRef ZNTBundledArchiveConsumer::activeExtractor() const
{
    return mExtractor;
}

void ZNTBundledArchiveConsumer::setActiveExtractor(ZNTBundledArchiveExtractorRef extractor)
{
    // The new extractor must be in place before the hook runs, since the hook reads source()
    // through it; the old one is kept for the way back.
    ZNTBundledArchiveExtractorRef previous = std::exchange(mExtractor, std::move(extractor));
    try {
        p_extractorChanged();
    } catch (...) {
        // Only the pointer is restored: the hook does not run again, so whatever a subclass
        // changed before throwing stays changed.
        mExtractor = std::move(previous);
        throw;
    }
}

FolderItem ZNTBundledArchiveConsumer::source() const
{
    const ZNTBundledArchiveExtractorRef extractor = forwardee(*this);
    return extractor ? extractor->source() : FolderItem();
}

void ZNTBundledArchiveConsumer::setSource(const FolderItem& source)
{
    const ZNTBundledArchiveExtractorRef extractor = forwardee(*this);
    if (!extractor)
        return;
    // The source is set before the hook so that the hook sees the new package. With no extractor
    // neither step happens.
    extractor->setSource(source);
    p_extractorChanged();
}

QStringList ZNTBundledArchiveConsumer::browse()
{
    const ZNTBundledArchiveExtractorRef extractor = forwardee(*this);
    return extractor ? extractor->list() : QStringList();
}

std::optional<QByteArray> ZNTBundledArchiveConsumer::extract(const QString& entryName)
{
    const ZNTBundledArchiveExtractorRef extractor = forwardee(*this);
    return extractor ? extractor->extract(entryName) : std::nullopt;
}

std::optional<QByteArray> ZNTBundledArchiveConsumer::extractPicture(const QString& entryName, const QSize& box)
{
    const ZNTBundledArchiveExtractorRef extractor = forwardee(*this);
    return extractor ? extractor->extractPicture(entryName, box) : std::nullopt;
}

FolderItem ZNTBundledArchiveConsumer::extract(const FolderItem& destination, const QString& entryName)
{
    const ZNTBundledArchiveExtractorRef extractor = forwardee(*this);
    if (!extractor)
        return FolderItem();
    // An empty name never reaches the single-entry extract(); it selects the whole package.
    const FolderItem written = entryName.isEmpty() ? extractor->extractAll(destination)
                                                   : extractor->extract(destination, entryName);
    // The contract says entries land inside the destination; an extractor
    // that breaks it does not get its item handed on.
    if (!written.isNull() && !ZNTBundledArchiveExtractor::isInside(written, destination))
        return FolderItem();
    return written;
}

bool ZNTBundledArchiveConsumer::unpacksWhole() const
{
    const ZNTBundledArchiveExtractorRef extractor = activeExtractor();
    return extractor && extractor->unpacksWhole();
}

bool ZNTBundledArchiveConsumer::formatSupported(const QString& format)
{
    const ZNTBundledArchiveExtractorRef extractor = forwardee(*this);
    // The list is asked for on each call, so the answer follows the extractor active at that
    // moment.
    return extractor && extractor->supportedFormats().contains(format, Qt::CaseInsensitive);
}

void ZNTBundledArchiveConsumer::p_extractorChanged()
{
}

} // namespace ZNTArchiveLib
