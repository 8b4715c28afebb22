/*
 * Gives the record tests readable failure output, picture bytes from fixture files, a package held
 * in memory and a small record that loads from it. MemoryExtractor serves entries from a hash and
 * counts requests; consumerOver wraps it in a consumer, from which TestBook reads its title and
 * page list.
 */
#include "RecordTestSupport.h"

#include "core/FileUtilities.h"
#include "ebook/record/BookFormatTable.h"
#include "support/TestSupport.h"

#include <QDir>
#include <algorithm>

// GoogleTest finds these printers by argument-dependent lookup, so they have to stay in the global
// namespace, where the Qt types are declared.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

// Only the size and the first 12 bytes are printed, to keep a failed picture comparison short.
void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << bytes.size() << " bytes " << bytes.left(12).toHex().toStdString();
}

QString recordFixturePath(const QString& name)
{
    return testDataPath(FV_TEST_DATA_DIR, name);
}

QByteArray jpegBytes()
{
    return readFile(recordFixturePath(QStringLiteral("pictures/red.jpg")));
}

QByteArray pngBytes()
{
    return readFile(recordFixturePath(QStringLiteral("pictures/red.png")));
}

// Gives a null item for an unknown entry or when no target path results; this overload leaves
// mExtractCount alone.
FolderItem MemoryExtractor::extract(const FolderItem& destination, const QString& entryName)
{
    const auto found = mEntries.constFind(entryName);
    if (found == mEntries.constEnd())
        return FolderItem();
    const FolderItem target = entryDestination(destination, entryName);
    if (target.isNull())
        return FolderItem();
    writeFile(target.path(), *found);
    return target;
}

std::optional<QByteArray> MemoryExtractor::extract(const QString& entryName)
{
    // Counted before the lookup, so requests for missing entries show up too; the index operator
    // starts a new name at 0.
    ++mExtractCount[entryName];
    const auto found = mEntries.constFind(entryName);
    if (found == mEntries.constEnd())
        return std::nullopt;
    return *found;
}

FolderItem MemoryExtractor::extractAll(const FolderItem& destination)
{
    ++mExtractAllCount;
    // Goes through the two-argument overload, so unpacking everything does not raise the counts by
    // name.
    for (auto it = mEntries.constBegin(); it != mEntries.constEnd(); ++it)
        extract(destination, it.key());
    return destination;
}

std::shared_ptr<ZNTArchiveLib::ZNTBundledArchiveConsumer> consumerOver(const std::shared_ptr<MemoryExtractor>& extractor)
{
    return ZNTArchiveLib::ZNTBundledArchiveConsumer::create(extractor);
}

TestBook::TestBook()
{
    p_storeFormat(QStringLiteral("epub"));
    setType(QStringLiteral("Electronic Book"));
}

bool TestBook::p_isValidSource(const FolderItem& file)
{
    if (file.isNull() || ZNTCoreLib::fileExtension(file).compare(QLatin1String("epub"), Qt::CaseInsensitive) != 0)
        return false;
    return p_storeFormat(ZNTCoreLib::fileExtension(file));
}

void TestBook::p_parseMetaInfo()
{
    ++mParseCount;
    // Loading needs a consumer to be set already, since it is used at once.
    const ConsumerRef consumer = archiveConsumer();
    if (const std::optional<QByteArray> title = consumer->extract(QStringLiteral("title.txt")))
        setTitle(QString::fromUtf8(*title));
    QStringList pages;
    for (const QString& entry : consumer->browse()) {
        if (entry.startsWith(QLatin1String("pages/")))
            pages.append(entry);
    }
    // A hash has no fixed order, so the names are sorted. The order is that of text: "pages/10"
    // comes before "pages/2".
    std::sort(pages.begin(), pages.end());
    mImagesPath = pages;
    // One empty slot for each path, so that an index means the same page in both lists.
    mCachedImages = QList<std::optional<QByteArray>>(pages.size());
}

ZNTObjectRef TestBook::p_clone() const
{
    return std::make_shared<TestBook>(*this);
}
