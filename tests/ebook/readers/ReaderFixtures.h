#pragma once
// Fixtures for the package readers: books made at test time by the tools
// (pandoc, chmcmd), by the writers of the extraction tests, or by hand as
// zip files; a stand-in extractor that serves entries from memory; and an
// extractor that counts the calls it forwards to the real one.

#include "core/ToolRunner.h"
#include "core/ZNTBundledArchiveExtractor.h"
#include "ebook/extraction/AppBookExtractor.h"
#include "ebook/metadata/ZNTDCElementsSet.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

namespace ReaderFixtures {

// Entries of an archive as (name, bytes), in listing order.
using Entries = QList<std::pair<QString, QByteArray>>;

// The text of the first element; empty when there is none.
QString firstValue(const ZNTDCElementsSet::List& elements);

// Small pictures, encoded.
QByteArray png(int width, int height, Qt::GlobalColor colour = Qt::red);
QByteArray jpeg(int width, int height);

ToolResult runTool(const QString& tool, const QStringList& arguments, const QString& folder = QString());

// A zip of (name, bytes) in the given order; true when written.
bool zip(const QString& path, const QList<std::pair<QString, QByteArray>>& entries);

// The container document naming these rendition paths.
QByteArray container(const QStringList& fullPaths);
// An OPF 2 package: metadata (inner XML), manifest items, spine itemrefs and
// guide references (each inner XML).
QByteArray opf(const QString& metadata, const QString& manifest, const QString& spine = QString(),
               const QString& guide = QString());

// An extractor over entries in memory, in listing order. Its source is a
// real (empty) file so that the consumers see one; extractAll writes every
// entry below the destination. Counts every call.
class MemoryExtractor : public ZNTArchiveLib::ZNTBundledArchiveExtractor {
public:
    MemoryExtractor(const QString& sourcePath, const QList<std::pair<QString, QByteArray>>& entries);

    QStringList list() override;
    FolderItem extract(const FolderItem& destination, const QString& entryName) override;
    std::optional<QByteArray> extract(const QString& entryName) override;
    FolderItem extractAll(const FolderItem& destination) override;
    FolderItem source() const override { return mSource; }
    void setSource(const FolderItem& source) override;
    QStringList supportedFormats() const override { return {}; }

    int calls = 0;
    QStringList asked;    // entry names asked for, in order

private:
    FolderItem mSource;
    QList<std::pair<QString, QByteArray>> mEntries;
};

// The book extractor, with every call counted.
class CountingExtractor : public ZNTArchiveLib::ZNTBundledArchiveExtractor {
public:
    explicit CountingExtractor(const QString& path) : mInner(std::make_shared<AppBookExtractor>(FolderItem(path))) {}

    QStringList list() override { ++calls; return mInner->list(); }
    FolderItem extract(const FolderItem& d, const QString& n) override { ++calls; return mInner->extract(d, n); }
    std::optional<QByteArray> extract(const QString& n) override { ++calls; return mInner->extract(n); }
    FolderItem extractAll(const FolderItem& d) override { ++calls; return mInner->extractAll(d); }
    FolderItem source() const override { return mInner->source(); }
    void setSource(const FolderItem& s) override { ++calls; mInner->setSource(s); }
    QStringList supportedFormats() const override { return mInner->supportedFormats(); }

    int calls = 0;

private:
    std::shared_ptr<AppBookExtractor> mInner;
};

} // namespace ReaderFixtures
