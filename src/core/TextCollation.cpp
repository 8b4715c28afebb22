#include "core/TextCollation.h"

#include "core/InParallel.h"
#include "core/LargeArrayAllocator.h"

#include "core/SystemBridges.h"

#include <QCollator>
#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QThread>
#include <QVarLengthArray>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>

#include <unicode/ucol.h>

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

// The same rules as threadCollator's, as ICU's own collator, whose
// collation keys can be read byte by byte: QCollator compares through this
// very library with these very settings, and its keys compare as these do.
// None when ICU has no collator for the language.
struct ThreadKeyMaker {
    quint64 generation = 0;
    UCollator* collator = nullptr;
    ~ThreadKeyMaker()
    {
        if (collator)
            ucol_close(collator);
    }
};

UCollator* threadKeyMaker()
{
    thread_local ThreadKeyMaker mine;
    const quint64 generation = gLocaleGeneration.load(std::memory_order_acquire);
    if (mine.generation != generation) {
        if (mine.collator)
            ucol_close(mine.collator);
        mine.collator = nullptr;
        mine.generation = generation;
        const QByteArray name = TextCollation::locale().bcp47Name().replace(u'-', u'_').toLatin1();
        UErrorCode status = U_ZERO_ERROR;
        UCollator* collator = ucol_open(name.constData(), &status);
        if (U_FAILURE(status))
            return nullptr;
        ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
        ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);          // letter case ignored
        ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
        ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status); // punctuation counts
        if (U_FAILURE(status)) {
            ucol_close(collator);
            return nullptr;
        }
        mine.collator = collator;
    }
    return mine.collator;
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

// The word of a collation key from byte 8 * depth, big-endian, zeros past
// the key's end; for a key that has not ended before that byte.
quint64 keyWord(const char* key, size_t depth)
{
    const char* bytes = key + 8 * depth;
    quint64 word = 0;
    size_t n = 0;
    for (; n < 8 && bytes[n] != 0; ++n)
        word = (word << 8) | quint8(bytes[n]);
    return n == 0 || n == 8 ? word : word << (8 * (8 - n));
}

// Ranks by the collator's comparison, where no key maker could be made.
std::vector<quint32> ranksByComparison(std::span<const QStringView> texts)
{
    std::vector<qsizetype> sorted(texts.size());
    std::iota(sorted.begin(), sorted.end(), qsizetype(0));
    const QCollator& collator = threadCollator();
    const auto before = [&](qsizetype a, qsizetype b) { return collatorCompare(collator, texts[a], texts[b]) < 0; };
    std::sort(sorted.begin(), sorted.end(), before);
    std::vector<quint32> rank(texts.size());
    quint32 next = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && before(sorted[i - 1], sorted[i]))
            ++next;
        rank[size_t(sorted[i])] = next;
    }
    return rank;
}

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

namespace {

// ranks() of count texts, each given by textAt(index, buffer): a view of
// the text, which may be decoded into buffer (one per thread, reused);
// totalUnits is about how many UTF-16 units they hold in all (no more than a
// few times too many). byComparison() answers when no key can be made.
template <class TextAt, class ByComparison>
std::vector<quint32> ranksOf(size_t count, size_t totalUnits, const TextAt& textAt, const ByComparison& byComparison)
{
    // Each text's collation key is made once, and keys compare as bytes in
    // the collator's order (equal keys for texts it finds equal): slices of
    // the texts are keyed and sorted on threads of their own (each with its
    // own collator), then merged. Keys are compared 8 bytes at a time, each
    // word as one number kept beside its text's index: sorted by their first
    // words, then each run of equal words by the next ones, and so on, so
    // no comparison reads a key.
    std::vector<quint32> rank(count);
    if (count == 0)
        return rank;
    // Half the cores at most: the interface thread and the readers keep the rest.
    const size_t slices = std::clamp<size_t>(count / kTextsPerSlice, 1, size_t(std::max(1, QThread::idealThreadCount() / 2)));
    const size_t sliceSize = (count + slices - 1) / slices;
    struct Keyed {
        quint64 head;                                // the key's word being compared (keyWord)
        quint32 at;                                  // the text's index
    };
    LargeArray<Keyed> sorted(count);
    LargeArray<const char*> keys(count);             // each text's whole key, ended by a zero byte
    std::vector<LargeArray<char>> keyBytes(slices);
    std::atomic<bool> keyed{true};
    // An empty text comes first, as the collator's own comparison has it:
    // its key is empty, and every other key begins with a byte above zero.
    static const char kEmptyKey[1] = {0};
    const auto byHead = [](const Keyed& a, const Keyed& b) { return a.head < b.head; };
    const auto sliceStart = [&](size_t slice) { return std::min(count, slice * sliceSize); };
    InParallel::run(int(slices), [&](int part) {
        const size_t slice = size_t(part);
        UCollator* collator = threadKeyMaker();
        if (!collator) {
            keyed = false;
            return;
        }
        const size_t start = sliceStart(slice);
        const size_t end = sliceStart(slice + 1);
        LargeArray<char>& bytes = keyBytes[slice];
        LargeArray<size_t> offsets(end - start);
        QString buffer;
        size_t used = 0;
        // A key of a Latin text takes about a byte a letter and a few more
        // (300,000 authors' sort names: 18.5 letters, keys of 21.5 bytes);
        // room for a little more, grown for texts that need more.
        bytes.resize(size_t(double(totalUnits) * double(end - start) / double(count)) + 8 * (end - start) + 64);
        for (size_t at = start; at < end; ++at) {
            const QStringView text = textAt(at, buffer);
            if (text.isEmpty()) {
                offsets[at - start] = ~size_t(0);
                continue;
            }
            const auto* units = reinterpret_cast<const UChar*>(text.data());
            const auto length = int32_t(std::min<qsizetype>(text.size(), std::numeric_limits<int32_t>::max()));
            if (bytes.size() - used < size_t(length) * 4 + 64)
                bytes.resize(std::max(bytes.size() * 2, used + size_t(length) * 4 + 64));
            const auto room = int32_t(std::min<size_t>(bytes.size() - used, std::numeric_limits<int32_t>::max()));
            int32_t size = ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t*>(bytes.data() + used), room);
            if (size > room) {
                bytes.resize(used + size_t(size));
                size = ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t*>(bytes.data() + used), size);
            }
            offsets[at - start] = used;
            used += size_t(size);
        }
        for (size_t at = start; at < end; ++at) {
            const size_t offset = offsets[at - start];
            const char* key = offset == ~size_t(0) ? kEmptyKey : bytes.data() + offset;
            keys[at] = key;
            sorted[at] = Keyed{keyWord(key, 0), quint32(at)};
        }
        std::sort(sorted.begin() + qsizetype(start), sorted.begin() + qsizetype(end), byHead);
    });
    if (!keyed)
        return byComparison();
    // Sorted slices merged pairwise, the pairs of one round side by side.
    LargeArray<Keyed> merged(count);
    for (size_t width = 1; width < slices; width *= 2) {
        InParallel::run(int((slices + 2 * width - 1) / (2 * width)), [&](int part) {
            const size_t pair = size_t(part);
            const auto at = [&](size_t slice) { return sorted.begin() + qsizetype(sliceStart(slice)); };
            const size_t first = pair * 2 * width;
            std::merge(at(first), at(std::min(slices, first + width)), at(std::min(slices, first + width)),
                       at(std::min(slices, first + 2 * width)), merged.begin() + qsizetype(sliceStart(first)), byHead);
        });
        sorted.swap(merged);
    }
    // Runs of equal first words sorted by their next words, in parallel:
    // the runs are found first, then each thread takes those that begin in
    // its share of the rows and touches no other row. A row that differs
    // from the one before it is marked where its run begins.
    LargeArray<quint8> differs(count, 0);
    struct Run {
        size_t first;
        size_t last;
        size_t depth;                                // the word the heads are to hold
    };
    // Words that end in a zero byte end their key: the rest of such a run is equal.
    const auto splitRuns = [&](size_t first, size_t last, size_t depth, std::vector<Run>& deeper) {
        for (size_t run = first; run < last;) {
            size_t runEnd = run + 1;
            while (runEnd < last && sorted[runEnd].head == sorted[run].head)
                ++runEnd;
            differs[run] = 1;
            if (runEnd - run > 1 && (sorted[run].head & 0xFF) != 0)
                deeper.push_back({run, runEnd, depth + 1});
            run = runEnd;
        }
    };
    std::vector<Run> firstRuns;
    splitRuns(0, count, 0, firstRuns);
    const size_t parts = std::clamp<size_t>(count / kTextsPerSlice, 1, slices);
    InParallel::run(int(parts), [&](int part) {
        const size_t from = count * size_t(part) / parts;
        const size_t to = count * size_t(part + 1) / parts;
        std::vector<Run> pending;
        for (const Run& run : firstRuns) {
            if (run.first >= from && run.first < to)
                pending.push_back(run);
        }
        while (!pending.empty()) {
            const Run run = pending.back();
            pending.pop_back();
            for (size_t i = run.first; i < run.last; ++i)
                sorted[i].head = keyWord(keys[sorted[i].at], run.depth);
            std::sort(sorted.begin() + qsizetype(run.first), sorted.begin() + qsizetype(run.last), byHead);
            splitRuns(run.first, run.last, run.depth, pending);
        }
    });
    quint32 next = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && differs[i])
            ++next;
        rank[sorted[i].at] = next;
    }
    return rank;
}

} // namespace

std::vector<quint32> TextCollation::ranks(std::span<const QStringView> texts)
{
    size_t units = 0;
    for (const QStringView text : texts)
        units += size_t(text.size());
    return ranksOf(
        texts.size(), units, [&texts](size_t at, QString&) { return texts[at]; },
        [&texts] { return ranksByComparison(texts); });
}

std::vector<quint32> TextCollation::ranksOfUtf8(QByteArrayView bytes, std::span<const quint32> ends)
{
    const auto textAt = [&](size_t at) {
        const quint32 start = at == 0 ? 0 : ends[at - 1];
        return bytes.sliced(start, ends[at] - start);
    };
    // UTF-8 takes one to three bytes a unit: about the units for Latin texts.
    return ranksOf(
        ends.size(), size_t(bytes.size()),
        [&textAt](size_t at, QString& buffer) {
            // A UTF-8 byte never makes more than one UTF-16 unit.
            const QByteArrayView text = textAt(at);
            if (buffer.size() < text.size())
                buffer.resize(text.size());
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QChar* const first = buffer.data();
            return QStringView(first, decoder.appendToBuffer(first, text) - first);
        },
        [&] {
            QStringList decoded;
            decoded.reserve(qsizetype(ends.size()));
            for (size_t at = 0; at < ends.size(); ++at)
                decoded.append(QString::fromUtf8(textAt(at)));
            const std::vector<QStringView> views(decoded.cbegin(), decoded.cend());
            return ranksByComparison(views);
        });
}

std::vector<quint32> TextCollation::ranks(std::span<const QString> texts)
{
    const std::vector<QStringView> views(texts.begin(), texts.end());
    return ranks(std::span<const QStringView>(views));
}

QByteArray TextCollation::sortKey(QStringView text)
{
    UCollator* collator = threadKeyMaker();
    if (!collator)
        return {};
    const auto* units = reinterpret_cast<const UChar*>(text.data());
    const auto length = int32_t(std::min<qsizetype>(text.size(), std::numeric_limits<int32_t>::max()));
    QByteArray key(int(std::min<qsizetype>(qsizetype(length) * 4 + 32, 1 << 20)), Qt::Uninitialized);
    int32_t size = ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
    if (size > key.size()) {
        key.resize(size);
        size = ucol_getSortKey(collator, units, length, reinterpret_cast<uint8_t*>(key.data()), size);
    }
    if (size <= 0)
        return {};
    // The collator's key ends with its zero byte: the separator before the text.
    key.resize(size);
    key.append(text.toUtf8());
    return key;
}

QString TextCollation::sortKeyRules()
{
    UCollator* collator = threadKeyMaker();
    if (!collator)
        return {};
    UVersionInfo version;
    ucol_getVersion(collator, version);
    char text[U_MAX_VERSION_STRING_LENGTH] = {};
    u_versionToString(version, text);
    return locale().bcp47Name() + QLatin1Char(' ') + QLatin1String(text);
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
