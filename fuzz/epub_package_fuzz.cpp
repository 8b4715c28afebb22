// EPUB package reading on arbitrary entries: the "mimetype" entry, the
// container, the OPF package it names, the spine, the cover lookup and the
// NCX file. The entries come from the input, each after a line "@@ <name>":
//   @@ mimetype
//   application/epub+zip
//   @@ META-INF/container.xml
//   <container>...
// Reading must never crash, never ask for an entry outside the package and
// never hand out a page or picture path that leaves it.
#include "ebook/readers/ZNTEPUBConsumer.h"

#include <QHash>

#include <cstdint>
#include <cstdlib>

namespace {

using ZNTArchiveLib::ZNTBundledArchiveExtractor;

// The entries of one input, held in memory; nothing is ever written.
class MemoryExtractor : public ZNTBundledArchiveExtractor {
public:
    explicit MemoryExtractor(const QByteArray& input)
    {
        QByteArray rest = input.startsWith("@@ ") ? input.mid(3) : QByteArray();
        while (!rest.isEmpty()) {
            const qsizetype next = rest.indexOf("\n@@ ");
            const QByteArray entry = next < 0 ? rest : rest.left(next);
            rest = next < 0 ? QByteArray() : rest.mid(next + 4);
            const qsizetype newline = entry.indexOf('\n');
            const QString name = QString::fromUtf8(newline < 0 ? entry : entry.left(newline));
            if (!mEntries.contains(name))
                mNames << name;
            mEntries.insert(name, newline < 0 ? QByteArray() : entry.mid(newline + 1));
        }
    }

    QStringList list() override { return mNames; }
    std::optional<QByteArray> extract(const QString& entryName) override
    {
        // The package never asks for a name that would leave it.
        if (!isConfinedName(entryName))
            std::abort();
        const auto found = mEntries.constFind(entryName);
        return found == mEntries.constEnd() ? std::nullopt : std::optional<QByteArray>(*found);
    }
    FolderItem extract(const FolderItem&, const QString&) override { return {}; }
    FolderItem extractAll(const FolderItem&) override { return {}; }
    FolderItem source() const override { return FolderItem(QStringLiteral("/nonexistent/book.epub")); }
    void setSource(const FolderItem&) override {}
    QStringList supportedFormats() const override { return {QStringLiteral("epub")}; }

    bool holds(const QByteArray& bytes) const
    {
        for (const QByteArray& entry : mEntries) {
            if (entry == bytes)
                return true;
        }
        return false;
    }

private:
    QStringList mNames;
    QHash<QString, QByteArray> mEntries;
};

void checkPaths(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!path.isEmpty() && !ZNTBundledArchiveExtractor::isConfinedName(path))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto extractor = std::make_shared<MemoryExtractor>(input);
    const auto reader = ZNTArchiveLib::ZNTBundledArchiveConsumer::create<ZNTEPUBConsumer>(extractor);
    (void)reader->mimeType();
    if (const auto dc = reader->dcElements())
        (void)dc->valueCount(QStringLiteral("title"));
    checkPaths(reader->pagesPaths());
    checkPaths(reader->imagesPaths());
    if (const std::optional<QByteArray> cover = reader->cover(); cover && !extractor->holds(*cover))
        std::abort();
    if (const auto navigation = reader->navigationPackage())
        (void)navigation->toString();
    // Every other rendition the container names.
    for (const QString& path : reader->listOfRenditionsPath()) {
        if (reader->loadPackageFile(path))
            checkPaths(reader->pagesPaths());
    }
    return 0;
}
