#pragma once
// ZNTBundledArchiveConsumer: the base of every reader that knows what a
// packaged book means (where its metadata, pages and cover lie) but leaves
// the container to its active extractor. Valid exactly while it has one.
//
// States: without extractor (every operation gives its neutral answer: false,
// none, an empty list, and sets no status) and with one (operations forward
// to it). setActiveExtractor() moves between them.
//
// The hook p_extractorChanged() runs after every setActiveExtractor() (the
// same extractor again and none included) and after setSource() on a valid
// consumer, each time after the new value is in place. Subclasses reload what
// they know of the package there, starting from source(). Writing
// mExtractor directly runs no hook. A consumer that starts with an extractor
// is made by create<T>(), which sets it after construction so that the
// subclass's hook runs on the finished object.
//
// Sharing: setting a source through one consumer changes the source of its
// extractor, and so of every consumer sharing it; only the caller's hook runs.
// Failures: exceptions from the extractor or the hook pass through. A failing
// hook after setActiveExtractor() leaves the previous extractor in place;
// after setSource() the new source stays. An item that an extractor hands
// back outside the destination is refused (none). One thread at a time.

#include "core/ZNTBundledArchiveExtractor.h"
#include "core/ZNTObject.h"

namespace ZNTArchiveLib {

class ZNTBundledArchiveConsumer : public ZNTCoreLib::ZNTObject {
public:
    ZNTBundledArchiveConsumer() = default;                    // no extractor; the hook does not run

    // A new T (made from args), then setActiveExtractor(extractor): the
    // hook runs once, also when extractor is none.
    template <class T = ZNTBundledArchiveConsumer, class... Args>
    static std::shared_ptr<T> create(ZNTBundledArchiveExtractorRef extractor, Args&&... args)
    {
        auto consumer = std::make_shared<T>(std::forward<Args>(args)...);
        consumer->setActiveExtractor(std::move(extractor));
        return consumer;
    }

    bool isValid() const override;                            // has an active extractor

    virtual ZNTBundledArchiveExtractorRef activeExtractor() const;
    virtual void setActiveExtractor(ZNTBundledArchiveExtractorRef extractor);

    virtual FolderItem source() const;                        // the extractor's; none without one
    virtual void setSource(const FolderItem& source);         // nothing without an extractor

    virtual QStringList browse();                             // entry names; empty without extractor
    virtual std::optional<QByteArray> extract(const QString& entryName); // none without extractor
    // The extractor's extractPicture; none without extractor.
    std::optional<QByteArray> extractPicture(const QString& entryName, const QSize& box);
    // One entry into destination, or the whole package when entryName is
    // empty; none without extractor or when the item handed back lies
    // outside destination.
    virtual FolderItem extract(const FolderItem& destination, const QString& entryName);
    // format (a file extension) is one of the extractor's supportedFormats,
    // letter case ignored.
    virtual bool formatSupported(const QString& format);
    // Whether there is a package to unpack (the extractor's unpacksWhole);
    // false without extractor.
    bool unpacksWhole() const;

protected:
    // The hook; the base does nothing.
    virtual void p_extractorChanged();

    ZNTBundledArchiveExtractorRef mExtractor; // subclasses may set it directly (no hook)
};

} // namespace ZNTArchiveLib
