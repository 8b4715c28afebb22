/*
 * Turns an archive's listing into the pages of a comic. The parse hands the listing to
 * pageEntries, which filters it and sorts it with naturalLess; the result becomes mImagesPath and
 * gives both the cache size and the page count. The format entry is built here and not looked up
 * in the table.
 */
#include "ebook/formats/ZNTEBookComic.h"

#include "core/FileUtilities.h"
#include "ebook/formats/FormatRecordSupport.h"
#include "ebook/record/EBookKeys.h"

#include <algorithm>

namespace ZNTEBookLib {

namespace {

const QStringList& pageExtensions()
{
    static const QStringList extensions = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("tif"), QStringLiteral("tiff"),
    };
    return extensions;
}

constexpr QLatin1String kComicMimeType{"application/x-cbr"};

// Builds a new entry on each call, so two newly constructed records do not share one.
std::shared_ptr<ZNTCoreFormatInfo> comicFormat()
{
    auto info = std::make_shared<ZNTCoreFormatInfo>();
    info->setName(QStringLiteral("Comic Book Archive"));
    info->setExtension(ZNTEBookComic::kFormatExtension);
    info->setMimeType(kComicMimeType);
    info->setContentType(QStringLiteral("application/x-image"));
    return info;
}

// The next run at pos of text: digits or not.
QStringView runAt(QStringView text, qsizetype pos)
{
    // pos must lie inside text. The run then holds at least one character, which keeps the loop in
    // naturalLess moving: "ch10" gives "ch" at 0 and "10" at 2.
    const bool digits = text.at(pos).isDigit();
    qsizetype end = pos;
    while (end < text.size() && text.at(end).isDigit() == digits)
        ++end;
    return text.mid(pos, end - pos);
}

int compareNumbers(QStringView a, QStringView b)
{
    // Leading zeros go, but the last digit stays, so "000" becomes "0". After that the longer run
    // is the larger number: "007" against "10" is "7" against "10", one digit against two. Nothing
    // is converted to an integer, so long runs cannot overflow.
    while (a.size() > 1 && a.front() == u'0')
        a = a.mid(1);
    while (b.size() > 1 && b.front() == u'0')
        b = b.mid(1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

ZNTEBookComic::ZNTEBookComic()
{
    setValueForKey(kKeyContainerFormat, objectVariant(comicFormat()));
    setType(FormatRecords::kTypeComic);
}

bool ZNTEBookComic::naturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const QStringView left = runAt(a, i);
        const QStringView right = runAt(b, j);
        int order = 0;
        if (left.front().isDigit() && right.front().isDigit())
            order = compareNumbers(left, right);
        else
            order = left.compare(right, Qt::CaseInsensitive);
        if (order != 0)
            return order < 0;
        i += left.size();
        j += right.size();
    }
    // The runs were equal as far as both names go, so one name may merely continue the other:
    // "page" comes before "page1".
    if ((i < a.size()) != (j < b.size()))
        return j < b.size();                  // the shorter name first
    // Reached by names that differ only in letter case or leading zeros, such as "p01" and "p1";
    // the plain comparison puts "p01" first.
    return a < b;                             // exact, only to make the order total
}

QStringList ZNTEBookComic::pageEntries(const QStringList& entries)
{
    QStringList pages;
    for (const QString& entry : entries) {
        if (entry.startsWith(QLatin1String("__MACOSX/"), Qt::CaseInsensitive))
            continue;
        const QString fileName = entry.section(QLatin1Char('/'), -1);
        // An entry ending in "/" has an empty file name. The dot is required because the section
        // taken below would otherwise be the whole name, and a file called just "jpg" would count
        // as a page.
        if (fileName.isEmpty() || fileName.startsWith(QLatin1Char('.')) || !fileName.contains(QLatin1Char('.')))
            continue;
        if (pageExtensions().contains(fileName.section(QLatin1Char('.'), -1), Qt::CaseInsensitive))
            pages.append(entry);
    }
    std::stable_sort(pages.begin(), pages.end(), naturalLess);
    return pages;
}

bool ZNTEBookComic::p_isValidSource(const FolderItem& file)
{
    // The name decides; the record keeps its own comic entry.
    return FormatRecords::acceptedExtension(file, kRecordClass).has_value();
}

void ZNTEBookComic::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeComic);
    const ConsumerRef consumer = archiveConsumer();
    // Without a consumer the listing is empty, and the book gets 0 pages.
    mImagesPath = pageEntries(consumer ? consumer->browse() : QStringList());
    p_resizePictureCache(mImagesPath.size());
    setNumberOfPages(mImagesPath.size());
    // Page 1 is set without asking for an existing cover, so it replaces one the record already
    // has.
    setCover(page(1));
}

} // namespace ZNTEBookLib
