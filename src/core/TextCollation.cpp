#include "core/TextCollation.h"

#include "core/InParallel.h"

#include "core/SystemBridges.h"

#include <QCollator>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>

namespace {

QMutex gLocaleMutex;
std::optional<QLocale> gLocale;                      // guarded by gLocaleMutex; none: the system's
std::atomic<quint64> gLocaleGeneration{1};           // changes with setLocale: threads make their collator anew

// The C locale has no collation rules of its own (its collator orders by
// code point, numbers as texts); the interface is English there.
QLocale ruledLocale(const QLocale& locale)
{
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

struct ThreadCollator {
    quint64 generation = 0;
    std::optional<QCollator> collator;
};

const QCollator& threadCollator()
{
    thread_local ThreadCollator mine;
    const quint64 generation = gLocaleGeneration.load(std::memory_order_acquire);
    if (!mine.collator || mine.generation != generation) {
        mine.collator.emplace(TextCollation::locale());
        mine.collator->setCaseSensitivity(Qt::CaseInsensitive);
        mine.collator->setNumericMode(true);
        mine.collator->setIgnorePunctuation(false);
        mine.generation = generation;
    }
    return *mine.collator;
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The collator orders runs of digits by their values ("Item 9" before
// "Item 10"): two texts that are the same up to a run of digits in each,
// whose values differ, are in the order of those values whatever follows,
// for their first difference in weight is there. Decided here without the
// collator, which takes many times longer over numbers; none in every other
// case (one text a prefix of the other, equal values, a difference outside
// the digits, digits other than ASCII or with a mark joined to them).
std::optional<int> byNumbersAfterTheSameText(QStringView a, QStringView b)
{
    const qsizetype shorter = std::min(a.size(), b.size());
    qsizetype common = 0;
    while (common < shorter && a[common] == b[common])
        ++common;
    if (common == shorter)
        return std::nullopt;
    qsizetype start = common;
    while (start > 0 && isAsciiDigit(a[start - 1]))
        --start;
    const auto runEnd = [start](QStringView text) {
        qsizetype end = start;
        while (end < text.size() && isAsciiDigit(text[end]))
            ++end;
        return end;
    };
    const qsizetype aEnd = runEnd(a);
    const qsizetype bEnd = runEnd(b);
    constexpr qsizetype kLongestRun = 100;           // the collator splits very long runs
    if (aEnd == start || bEnd == start || (common >= aEnd && common >= bEnd) || aEnd - start > kLongestRun
        || bEnd - start > kLongestRun)
        return std::nullopt;
    const auto joinsAMark = [](QStringView text, qsizetype end) {
        return end < text.size() && text[end].unicode() >= 0x300;
    };
    if (joinsAMark(a, aEnd) || joinsAMark(b, bEnd))
        return std::nullopt;
    // By value: leading zeros count for nothing, then more digits is more.
    const auto significant = [start](QStringView text, qsizetype end) {
        qsizetype first = start;
        while (first < end - 1 && text[first] == u'0')
            ++first;
        return text.mid(first, end - first);
    };
    const QStringView aNumber = significant(a, aEnd);
    const QStringView bNumber = significant(b, bEnd);
    if (aNumber.size() != bNumber.size())
        return aNumber.size() < bNumber.size() ? -1 : 1;
    const int digits = aNumber.compare(bNumber);
    if (digits == 0)
        return std::nullopt;
    return digits < 0 ? -1 : 1;
}

int collatorCompare(const QCollator& collator, QStringView a, QStringView b)
{
    if (const std::optional<int> byNumbers = byNumbersAfterTheSameText(a, b))
        return *byNumbers;
    return collator.compare(a, b);
}

using Utf16Buffer = QVarLengthArray<char16_t, 256>;

// UTF-8 bytes as UTF-16 in buffer, without a string of their own: SQLite
// calls a collation for every pair its sort compares.
QStringView decodedUtf8(const void* bytes, int size, Utf16Buffer& buffer)
{
    if (size <= 0 || !bytes)
        return {};
    const QByteArrayView utf8(static_cast<const char*>(bytes), size);
    buffer.resize(size);
    return QStringView(buffer.constData(), TextCollation::decodeUtf8(utf8, buffer.data()));
}

// A stable merge sort that gains from an input nearly in order, as rows
// read in their byte order are nearly in the collator's order: runs of a
// few are sorted by insertion, and each merge first keeps what already
// stands in place (a sorted pair of runs costs one comparison, a tail of
// lower-case titles one pass). Otherwise as many comparisons as any merge
// sort. Equal elements keep their order.
template <class Less>
void nearlySortedStableSort(std::vector<qsizetype>& items, Less less)
{
    constexpr size_t kRun = 16;
    const size_t count = items.size();
    for (size_t start = 0; start < count; start += kRun) {
        const size_t end = std::min(count, start + kRun);
        for (size_t i = start + 1; i < end; ++i) {
            const qsizetype item = items[i];
            size_t at = i;
            for (; at > start && less(item, items[at - 1]); --at)
                items[at] = items[at - 1];
            items[at] = item;
        }
    }
    std::vector<qsizetype> merged;
    for (size_t width = kRun; width < count; width *= 2) {
        for (size_t low = 0; low + width < count; low += 2 * width) {
            const auto first = items.begin() + qsizetype(low);
            const auto middle = first + qsizetype(width);
            const auto last = items.begin() + qsizetype(std::min(count, low + 2 * width));
            if (!less(*middle, *(middle - 1)))
                continue;                            // already in order
            // What precedes the second run's first item, and what follows the
            // first run's last one, stays where it is.
            const auto from = std::upper_bound(first, middle, *middle, less);
            const auto to = std::lower_bound(middle, last, *(middle - 1), less);
            merged.resize(size_t(to - from));
            std::merge(from, middle, middle, to, merged.begin(), less);
            std::copy(merged.cbegin(), merged.cend(), from);
        }
    }
}

constexpr size_t kTextsPerSlice = 16384;              // fewer are keyed on the calling thread alone

} // namespace

int TextCollation::compare(QStringView a, QStringView b)
{
    return collatorCompare(threadCollator(), a, b);
}

QLocale TextCollation::locale()
{
    {
        QMutexLocker lock(&gLocaleMutex);
        if (gLocale)
            return *gLocale;
    }
    return ruledLocale(QLocale(ZNTCoreLib::OSSystemLanguage()));
}

void TextCollation::setLocale(const QLocale& locale)
{
    {
        QMutexLocker lock(&gLocaleMutex);
        gLocale = ruledLocale(locale);
    }
    gLocaleGeneration.fetch_add(1, std::memory_order_acq_rel);
}

QString TextCollation::sqlOrder(const QString& expression, Qt::SortOrder direction)
{
    return expression + QStringLiteral(" COLLATE ") + QLatin1String(kSQLiteName)
        + (direction == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
}

std::vector<qsizetype> TextCollation::order(std::span<const QStringView> texts, Qt::SortOrder direction)
{
    std::vector<qsizetype> indexes(texts.size());
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    const QCollator& collator = threadCollator();
    const auto before = [&](qsizetype a, qsizetype b) { return collatorCompare(collator, texts[a], texts[b]) < 0; };
    if (direction == Qt::AscendingOrder)
        nearlySortedStableSort(indexes, before);
    else
        nearlySortedStableSort(indexes, [&before](qsizetype a, qsizetype b) { return before(b, a); });
    return indexes;
}

std::vector<qsizetype> TextCollation::order(std::span<const QString> texts, Qt::SortOrder direction)
{
    const std::vector<QStringView> views(texts.begin(), texts.end());
    return order(std::span<const QStringView>(views), direction);
}

std::vector<quint32> TextCollation::ranks(std::span<const QStringView> texts)
{
    // Each text's collation key is made once, and keys compare as bytes in
    // the collator's order (equal keys for texts it finds equal): slices of
    // the texts are keyed and sorted on threads of their own (each with its
    // own collator), then merged.
    const size_t count = texts.size();
    std::vector<quint32> rank(count);
    if (count == 0)
        return rank;
    // Half the cores at most: the interface thread and the readers keep the rest.
    const size_t slices = std::clamp<size_t>(count / kTextsPerSlice, 1, size_t(std::max(1, QThread::idealThreadCount() / 2)));
    const size_t sliceSize = (count + slices - 1) / slices;
    std::vector<std::vector<QCollatorSortKey>> keys(slices);
    std::vector<quint32> sorted(count);
    std::iota(sorted.begin(), sorted.end(), 0u);
    const auto keyOf = [&keys, sliceSize](quint32 at) -> const QCollatorSortKey& {
        return keys[at / sliceSize][at % sliceSize];
    };
    // An empty text comes first, as the collator's own comparison has it.
    const auto compareKeys = [&](quint32 a, quint32 b) {
        const bool aEmpty = texts[a].isEmpty();
        const bool bEmpty = texts[b].isEmpty();
        if (aEmpty || bEmpty)
            return int(bEmpty) - int(aEmpty);
        return keyOf(a).compare(keyOf(b));
    };
    const auto before = [&compareKeys](quint32 a, quint32 b) { return compareKeys(a, b) < 0; };
    const auto sliceStart = [&](size_t slice) { return std::min(count, slice * sliceSize); };
    InParallel::run(int(slices), [&](int part) {
        const size_t slice = size_t(part);
        const QCollator& collator = threadCollator();
        std::vector<QCollatorSortKey>& mine = keys[slice];
        const size_t end = sliceStart(slice + 1);
        mine.reserve(end - sliceStart(slice));
        QString text;
        for (size_t at = sliceStart(slice); at < end; ++at) {
            text.setRawData(reinterpret_cast<const QChar*>(texts[at].data()), texts[at].size());
            mine.push_back(collator.sortKey(text));
        }
        std::sort(sorted.begin() + qsizetype(sliceStart(slice)), sorted.begin() + qsizetype(end), before);
    });
    // Sorted slices merged pairwise, the pairs of one round side by side.
    std::vector<quint32> merged(count);
    for (size_t width = 1; width < slices; width *= 2) {
        InParallel::run(int((slices + 2 * width - 1) / (2 * width)), [&](int part) {
            const size_t pair = size_t(part);
            const auto at = [&](size_t slice) { return sorted.begin() + qsizetype(sliceStart(slice)); };
            const size_t first = pair * 2 * width;
            std::merge(at(first), at(std::min(slices, first + width)), at(std::min(slices, first + width)),
                       at(std::min(slices, first + 2 * width)), merged.begin() + qsizetype(sliceStart(first)), before);
        });
        sorted.swap(merged);
    }
    quint32 next = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && compareKeys(sorted[i], sorted[i - 1]) != 0)
            ++next;
        rank[sorted[i]] = next;
    }
    return rank;
}

std::vector<quint32> TextCollation::ranks(std::span<const QString> texts)
{
    const std::vector<QStringView> views(texts.begin(), texts.end());
    return ranks(std::span<const QStringView>(views));
}

qsizetype TextCollation::decodeUtf8(QByteArrayView utf8, char16_t* out)
{
    // Most texts are ASCII: copied as they are, the decoder only for the rest.
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    qsizetype ascii = 0;
    while (ascii < utf8.size() && in[ascii] < 0x80) {
        out[ascii] = char16_t(in[ascii]);
        ++ascii;
    }
    if (ascii == utf8.size())
        return ascii;
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    auto* start = reinterpret_cast<QChar*>(out);
    return decoder.appendToBuffer(start + ascii, utf8.sliced(ascii)) - start;
}

int TextCollation::compareUtf8(void*, int aSize, const void* a, int bSize, const void* b)
{
    Utf16Buffer aText;
    Utf16Buffer bText;
    return collatorCompare(threadCollator(), decodedUtf8(a, aSize, aText), decodedUtf8(b, bSize, bText));
}
