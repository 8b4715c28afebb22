#pragma once
// Helpers of the e-book record tests: an in-memory package (extractor and
// consumer), a small per-format record over it, picture bytes, printers.

#include "core/ZNTBundledArchiveConsumer.h"
#include "ebook/record/ZNTEBook.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& list, std::ostream* out);
void PrintTo(const QByteArray& bytes, std::ostream* out);

// The bytes of a small JPEG and PNG picture (a real file each).
QByteArray jpegBytes();
QByteArray pngBytes();

QString recordFixturePath(const QString& name);

// A package held in memory: entries by name, a source file item that need
// not exist. Counts what is extracted.
class MemoryExtractor : public ZNTArchiveLib::ZNTBundledArchiveExtractor {
public:
    explicit MemoryExtractor(const QString& sourcePath) : mSource(sourcePath) {}

    QStringList list() override { return mEntries.keys(); }
    FolderItem extract(const FolderItem& destination, const QString& entryName) override;
    std::optional<QByteArray> extract(const QString& entryName) override;
    FolderItem extractAll(const FolderItem& destination) override;
    FolderItem source() const override { return mSource; }
    void setSource(const FolderItem& source) override { mSource = source; }
    QStringList supportedFormats() const override { return {QStringLiteral("epub")}; }

    QHash<QString, QByteArray> mEntries;
    QHash<QString, int> mExtractCount;   // entry name -> calls of extract(name)
    int mExtractAllCount = 0;

private:
    FolderItem mSource;
};

std::shared_ptr<ZNTArchiveLib::ZNTBundledArchiveConsumer> consumerOver(const std::shared_ptr<MemoryExtractor>& extractor);

// An e-book record of the EPUB format, as the per-format records are built:
// its constructor stores its format and document kind; loading reads a
// "title.txt" entry as the title and lists the entries under "pages/" as
// page images, in name order.
class TestBook : public ZNTEBookLib::ZNTEBook {
public:
    TestBook();
    TestBook(const TestBook& other) = default;

    int mParseCount = 0;

protected:
    bool p_isValidSource(const FolderItem& file) override;
    void p_parseMetaInfo() override;
    ZNTObjectRef p_clone() const override;
};
