#include "core/TextCollation.h"

#include "core/SystemBridges.h"

#include <QCollator>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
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

using Utf16Buffer = QVarLengthArray<char16_t, 256>;

// UTF-8 bytes as UTF-16 in buffer, without a string of their own: SQLite
// calls a collation for every pair its sort compares.
QStringView decodedUtf8(const void* bytes, int size, Utf16Buffer& buffer)
{
    const auto* in = static_cast<const unsigned char*>(bytes);
    if (size <= 0 || !in)
        return {};
    buffer.resize(size);
    int ascii = 0;
    while (ascii < size && in[ascii] < 0x80) {
        buffer[ascii] = char16_t(in[ascii]);
        ++ascii;
    }
    if (ascii == size)
        return QStringView(buffer.constData(), size);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QByteArrayView rest(reinterpret_cast<const char*>(in) + ascii, size - ascii);
    buffer.resize(ascii + decoder.requiredSpace(rest.size()));
    QChar* start = reinterpret_cast<QChar*>(buffer.data());
    const QChar* end = decoder.appendToBuffer(start + ascii, rest);
    return QStringView(buffer.constData(), end - start);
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

} // namespace

int TextCollation::compare(QStringView a, QStringView b)
{
    return threadCollator().compare(a, b);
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

std::vector<qsizetype> TextCollation::order(std::span<const QString> texts, Qt::SortOrder direction)
{
    std::vector<qsizetype> indexes(texts.size());
    std::iota(indexes.begin(), indexes.end(), qsizetype(0));
    const QCollator& collator = threadCollator();
    if (direction == Qt::AscendingOrder)
        nearlySortedStableSort(indexes, [&](qsizetype a, qsizetype b) { return collator.compare(texts[a], texts[b]) < 0; });
    else
        nearlySortedStableSort(indexes, [&](qsizetype a, qsizetype b) { return collator.compare(texts[b], texts[a]) < 0; });
    return indexes;
}

std::vector<quint32> TextCollation::ranks(std::span<const QString> texts)
{
    std::vector<quint32> rank(texts.size());
    const std::vector<qsizetype> sorted = order(texts);
    const QCollator& collator = threadCollator();
    quint32 next = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && collator.compare(texts[sorted[i]], texts[sorted[i - 1]]) != 0)
            ++next;
        rank[size_t(sorted[i])] = next;
    }
    return rank;
}

int TextCollation::compareUtf8(void*, int aSize, const void* a, int bSize, const void* b)
{
    Utf16Buffer aText;
    Utf16Buffer bText;
    return threadCollator().compare(decodedUtf8(a, aSize, aText), decodedUtf8(b, bSize, bText));
}
