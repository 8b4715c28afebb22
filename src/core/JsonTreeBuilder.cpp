/*
 * Turns a reader's events into one tree of values with no recursion. Members and elements gather
 * on flat piles, and a frame per open container records where its own begin, so closing one takes
 * the top of a pile and places the result in its parent, which by then is the current frame. Frame
 * 0 acts as an array that receives the root. Every value goes through p_slot(), and in an object
 * key() must come before it. Raw space from a pile has to be constructed before anything else is
 * pushed or destroyed.
 */
#include "core/JsonTreeBuilder.h"

#include "core/HeldVariant.h"
#include "core/JsonItem.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

template <class T>
void JsonTreeBuilder::Pile<T>::grow()
{
    // Items change address as plain bytes and the old block is freed without destructors, so a
    // type that points into itself would break here.
    static_assert(QTypeInfo<T>::isRelocatable);
    const qsizetype more = std::max<qsizetype>(64, room * 2);
    T* moved = static_cast<T*>(::operator new(size_t(more) * sizeof(T)));
    // A new pile has null items, which memcpy may not be given even for zero bytes.
    if (count > 0)
        std::memcpy(static_cast<void*>(moved), static_cast<const void*>(items), size_t(count) * sizeof(T));
    ::operator delete(items);
    items = moved;
    room = more;
}

template <class T>
void JsonTreeBuilder::Pile<T>::release()
{
    // Expects each item below count to be constructed; items taken by a closed container are
    // already off the count.
    std::destroy_n(items, count);
    ::operator delete(items);
    items = nullptr;
    count = room = 0;
}

JsonTreeBuilder::JsonTreeBuilder(JsonTexts::NameCache& names) : mNames(names), mFrames(1)
{
}

JsonTreeBuilder::~JsonTreeBuilder()
{
    // Pile has no destructor of its own, so what an abandoned parse left is destroyed here.
    mEntries.release();
    mHashes.release();
    mElements.release();
}

bool JsonTreeBuilder::p_open(bool object)
{
    if (mDepth >= JsonItem::kMaxDepth)
        return false;
    // A container is the member's value now, so texts inside it must not be compared with that
    // name's last one.
    mValueName = nullptr;
    if (size_t(++mDepth) == mFrames.size())
        mFrames.emplace_back();
    // Taken after emplace_back(), which may move the frames. firstKey is deliberately not reset:
    // it lets the next object at this depth guess its first name.
    Frame& frame = mFrames[size_t(mDepth)];
    frame.object = object;
    frame.start = object ? mEntries.count : mElements.count;
    frame.key = nullptr;
    return true;
}

bool JsonTreeBuilder::startObject()
{
    return p_open(true);
}

bool JsonTreeBuilder::startArray()
{
    return p_open(false);
}

void JsonTreeBuilder::endObject()
{
    // The depth drops here, so p_slot() below already works on the parent.
    const Frame& frame = mFrames[size_t(mDepth--)];
    const qsizetype count = mEntries.count - frame.start;
    Dictionary members = Dictionary::p_fromRelocated(mEntries.items + frame.start, mHashes.items + frame.start, count);
    // Lowered before p_slot(), which may reuse this very place for the parent's next member;
    // otherwise the relocated members would also be destroyed twice.
    mEntries.count = mHashes.count = frame.start; // relocated into members
    HeldVariant::place(p_slot(), std::move(members));
}

void JsonTreeBuilder::endArray()
{
    const Frame& frame = mFrames[size_t(mDepth--)];
    QVariantList elements = HeldVariant::relocatedList(mElements.items + frame.start, mElements.count - frame.start);
    mElements.count = frame.start;
    HeldVariant::place(p_slot(), std::move(elements));
}

void JsonTreeBuilder::key(QByteArrayView utf8)
{
    Frame& top = mFrames[size_t(mDepth)];
    // Guesses that this object names its members in the order of the one before, so a right guess
    // costs one byte comparison and no hashing.
    Name* expected = top.key ? top.key->next : top.firstKey;
    Name* name = expected;
    if (!expected || expected->utf8.size() != utf8.size()
        || std::memcmp(expected->utf8.constData(), utf8.data(), size_t(utf8.size())) != 0) {
        name = mNames.find(utf8);
        if (!name) {
            mOtherNames.push_back(JsonTexts::NameCache::nameOf(utf8));
            name = &mOtherNames.back();
        } else if (!top.key) {
            // Only names the cache keeps are linked. One from mOtherNames dies with the builder,
            // while a kept name's next lasts into later parses.
            top.firstKey = name;
        } else if (top.key->remembers) {
            top.key->next = name;
        }
    }
    top.key = name;
    mValueName = name; // for the value, when it is a text
}

QVariant* JsonTreeBuilder::p_slot()
{
    mValueName = nullptr;
    const Frame& top = mFrames[size_t(mDepth)];
    if (!top.object)
        return mElements.push();
    Dictionary::Entry* entry = mEntries.push();
    // The name and its hash are pushed together, so both piles keep the same count and one
    // frame.start serves both.
    HeldVariant::place(&entry->first, top.key->string());
    *mHashes.push() = top.key->hash;
    return &entry->second;
}

void JsonTreeBuilder::null()
{
    new (p_slot()) QVariant();
}

void JsonTreeBuilder::boolean(bool value)
{
    HeldVariant::place(p_slot(), value);
}

bool JsonTreeBuilder::number(const char* text, qsizetype length)
{
    const char* end = text + length;
    const bool negative = *text == '-';
    const char* digits = text + (negative ? 1 : 0);
    quint64 magnitude = 0;
    bool fits = true;
    const char* at = digits;
    // After an overflow the loop still runs on, to learn whether the text is digits only.
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
        fits = fits && !__builtin_mul_overflow(magnitude, quint64(10), &magnitude)
               && !__builtin_add_overflow(magnitude, quint64(*at - '0'), &magnitude);
    // Digits only, so 100 becomes an integer while 1e2 and 1.0 become doubles, as does
    // 18446744073709551616, one past the largest quint64.
    if (at == end && fits) {
        if (!negative) {
            if (magnitude <= quint64(std::numeric_limits<qint64>::max()))
                HeldVariant::place(p_slot(), qint64(magnitude));
            else
                HeldVariant::place(p_slot(), magnitude);
            return true;
        }
        if (magnitude <= quint64(1) << 63) {
            // Negated while unsigned, since 9223372036854775808 has no positive qint64:
            // -9223372036854775808 still comes out exact.
            HeldVariant::place(p_slot(), qint64(~magnitude + 1));
            return true;
        }
    }
    double value = 0;
    const auto [stopped, failure] = std::from_chars(text, end, value);
    // Reported for too large and too small alike, so the text itself has to tell which. A refused
    // number returns before p_slot() and leaves the piles as they were.
    if (failure == std::errc::result_out_of_range) {
        if (p_pastLargestDouble(text, end))
            return false;
        value = negative ? -0.0 : 0.0;
    } else if (failure != std::errc() || stopped != end) {
        return false; // not a number's text: never from a reader
    }
    HeldVariant::place(p_slot(), value);
    return true;
}

// Of a number too far from 1 for a double: whether it is past the largest
// (rather than nearer zero than the smallest), by the decimal exponent of
// its first significant digit.
bool JsonTreeBuilder::p_pastLargestDouble(const char* text, const char* end)
{
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const char* at = text + (*text == '-' ? 1 : 0);
    // The power of ten of the first nonzero digit: 3 for 1234, -4 for 0.00012.
    qint64 lead = 0;
    bool significant = false;
    for (; at < end && isDigit(*at); ++at) {
        if (significant)
            ++lead;
        else
            significant = *at != '0';
    }
    if (at < end && *at == '.') {
        qint64 zeros = 0;
        for (++at; at < end && isDigit(*at); ++at) {
            if (significant)
                continue;
            if (*at == '0') {
                ++zeros;
            } else {
                significant = true;
                lead = -zeros - 1;
            }
        }
    }
    if (!significant)
        return false;
    qint64 exponent = 0;
    if (at < end && (*at == 'e' || *at == 'E')) {
        ++at;
        const bool negative = at < end && *at == '-';
        if (at < end && (*at == '+' || *at == '-'))
            ++at;
        // Capped so that an exponent of any length cannot overflow.
        for (; at < end && isDigit(*at); ++at)
            exponent = std::min<qint64>(exponent * 10 + (*at - '0'), qint64(1) << 40);
        if (negative)
            exponent = -exponent;
    }
    // The sign is enough, as the number is known to be out of range: 0.001e400 gives -3 + 400 =
    // 397, too large; 12e-400 gives 1 - 400 = -399, nearer zero.
    return lead + exponent > 0;
}

void JsonTreeBuilder::text(const char* utf8, qsizetype length)
{
    p_sharedText(utf8, length, JsonTexts::isAscii(utf8, length));
}

void JsonTreeBuilder::asciiText(const char* ascii, qsizetype length)
{
    p_sharedText(ascii, length, true);
}

void JsonTreeBuilder::text(QStringView units)
{
    HeldVariant::place(p_slot(), mTexts.text(units));
}

// A short ASCII text under a kept name may be the one that name held last
// (a kind, a currency), which is then shared; a name whose texts keep
// changing stops being compared.
void JsonTreeBuilder::p_sharedText(const char* bytes, qsizetype length, bool ascii)
{
    // Read before p_slot(), which clears it.
    Name* name = mValueName;
    if (!name || !name->remembers || name->valueMisses > Name::kMaxMisses || length > kMaxRememberedValue) {
        HeldVariant::place(p_slot(), mTexts.text(bytes, length));
        return;
    }
    if (JsonTexts::sameAscii(bytes, length, name->lastValue)) {
        // A match takes back one miss. Once misses lead by five the name is not compared again, as
        // the test above returns before any match could lower the count.
        name->valueMisses = std::max(0, name->valueMisses - 1);
        HeldVariant::place(p_slot(), name->lastValue);
        return;
    }
    QString value = mTexts.text(bytes, length);
    ++name->valueMisses;
    // A text that is not ASCII counts as a miss but leaves lastValue alone, because sameAscii()
    // needs an ASCII one.
    if (ascii)
        name->lastValue = QString(value.constData(), value.size()); // its own: keeps no block alive
    HeldVariant::place(p_slot(), std::move(value));
}

QVariant JsonTreeBuilder::takeRoot()
{
    // An invalid QVariant also stands for JSON null, so hasRoot() is what tells the two apart.
    if (!hasRoot())
        return QVariant();
    QVariant root = std::move(mElements.items[0]);
    // The moved-from item is still an object: it is destroyed here and taken off the count, so the
    // destructor does not destroy it again.
    std::destroy_at(mElements.items);
    mElements.count = 0;
    return root;
}
