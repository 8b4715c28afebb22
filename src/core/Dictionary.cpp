#include "core/Dictionary.h"

#include "core/HeldVariant.h"
#include "core/Variant.h"
#include "core/ZNTException.h"

#include <QLocale>
#include <QVarLengthArray>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

Dictionary::Data* Dictionary::p_allocate(qsizetype room)
{
    static_assert(sizeof(Data) % alignof(Entry) == 0 && alignof(Entry) >= alignof(size_t));
    void* block = ::operator new(sizeof(Data) + size_t(room) * (sizeof(Entry) + sizeof(size_t)));
    Data* data = new (block) Data();
    data->room = room;
    data->entries = reinterpret_cast<Entry*>(data + 1);
    data->hashes = reinterpret_cast<size_t*>(data->entries + room);
    return data;
}

void Dictionary::p_destroy(Data* data)
{
    for (qsizetype i = 0; i < data->count; ++i) {
        HeldVariant::drop(data->entries[i].first);
        HeldVariant::drop(data->entries[i].second);
    }
    ::operator delete(data->grown);
    data->~Data();
    ::operator delete(data);
}

Dictionary Dictionary::create()
{
    return Dictionary(p_allocate(kFirstRoom));
}

Dictionary Dictionary::fromVariant(const QVariant& v)
{
    if (const Dictionary* held = HeldVariant::get<Dictionary>(v))
        return *held;
    if (v.metaType() == QMetaType::fromType<Dictionary>())
        return v.value<Dictionary>();
    return Dictionary();
}

QVariant Dictionary::toVariant() const
{
    if (!d)
        return QVariant();
    return HeldVariant::make(Dictionary(*this));
}

QString Dictionary::keyToken(const QVariant& key)
{
    // One token per key class: texts fold case, numbers are matched by value,
    // and the kind prefix keeps 1 and "1" apart.
    if (!key.isValid())
        return QStringLiteral("z:");
    switch (key.metaType().id()) {
    case QMetaType::QString:
        return QLatin1String("s:") + key.toString().toCaseFolded();
    case QMetaType::QByteArray:
        return QLatin1String("y:") + QString::fromLatin1(key.toByteArray().toHex());
    case QMetaType::Bool:
        return key.toBool() ? QStringLiteral("b:1") : QStringLiteral("b:0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double x = key.toDouble();
        if (std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.2e18)
            return QLatin1String("n:") + QString::number(qint64(x));
        return QLatin1String("n:") + QString::number(x, 'g', QLocale::FloatingPointShortest);
    }
    default:
        break;
    }
    if (variantIsInteger(key)) {
        if (key.metaType().id() == QMetaType::ULongLong && key.toULongLong() > quint64(LLONG_MAX))
            return QLatin1String("n:") + QString::number(key.toULongLong());
        return QLatin1String("n:") + QString::number(key.toLongLong());
    }
    if (const void* identity = variantObjectIdentity(key))
        return QLatin1String("o:") + QString::number(quintptr(identity), 16);
    return QLatin1String("v:") + QString::fromLatin1(key.metaType().name()) + QLatin1Char(':')
        + key.toString();
}

Dictionary::Data& Dictionary::mutableData()
{
    if (!d)
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("The dictionary is none."));
    return *d;
}

namespace {

// Text keys are matched on their case-folded UTF-16 units. While a text is
// ASCII they are taken four at a time, as one 64-bit word whose capitals
// are lowered together; from the first word holding anything else on, one
// code point at a time through QChar::toCaseFolded (a non-ASCII letter may
// fold to an ASCII one, as the Kelvin sign does to "k").
constexpr quint64 kNonAsciiBits = 0xFF80FF80FF80FF80ULL;

quint64 fourUnits(const char16_t* at)
{
    quint64 word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Four ASCII units with A-Z lowered. Each 16-bit lane is below 0x80, so the
// additions never carry into the next lane.
quint64 foldedAscii(quint64 word)
{
    constexpr quint64 kLanes = 0x0001000100010001ULL;
    const quint64 atLeastA = word + kLanes * (0x80 - 'A');
    const quint64 aboveZ = word + kLanes * (0x80 - 'Z' - 1);
    const quint64 upper = atLeastA & ~aboveZ & (kLanes * 0x80);
    return word | (upper >> 2);
}

// The code point at i of a text, surrogate pairs joined; i moves past it.
char32_t nextCodePoint(QStringView text, qsizetype& i)
{
    const char16_t unit = text[i++].unicode();
    if (QChar::isHighSurrogate(unit) && i < text.size() && QChar::isLowSurrogate(text[i].unicode()))
        return QChar::surrogateToUcs4(unit, text[i++].unicode());
    return unit;
}

char32_t foldedCodePoint(QStringView text, qsizetype& i)
{
    const char32_t c = nextCodePoint(text, i);
    if (c < 0x80)
        return c >= U'A' && c <= U'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// The number of leading units, a multiple of four, that are ASCII in both
// texts and equal once folded; *differ is set when a word of ASCII units
// in both differs, which settles that the texts are two keys.
qsizetype sameAsciiPrefix(QStringView a, QStringView b, bool* differ)
{
    const qsizetype n = std::min(a.size(), b.size()) & ~qsizetype(3);
    const auto* pa = reinterpret_cast<const char16_t*>(a.data());
    const auto* pb = reinterpret_cast<const char16_t*>(b.data());
    qsizetype i = 0;
    for (; i < n; i += 4) {
        const quint64 wa = fourUnits(pa + i);
        const quint64 wb = fourUnits(pb + i);
        if ((wa | wb) & kNonAsciiBits)
            break;
        if (wa != wb && foldedAscii(wa) != foldedAscii(wb)) {
            *differ = true;
            break;
        }
    }
    return i;
}

// Texts that are one key: equal code point by code point once folded.
bool foldedEqual(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    bool differ = false;
    qsizetype i = sameAsciiPrefix(a, b, &differ);
    if (differ)
        return false;
    qsizetype j = i;
    while (i < a.size() && j < b.size()) {
        if (foldedCodePoint(a, i) != foldedCodePoint(b, j))
            return false;
    }
    return i == a.size() && j == b.size();
}

// Hashes the folded units of a text in words of four, however they were
// read, so that texts that are one key hash alike.
class FoldedHash {
public:
    void word(quint64 w)
    {
        p_mix(w);
        mUnits += 4;
    }
    void unit(char16_t u)
    {
        // Where fourUnits() would have put it.
        const int lane = std::endian::native == std::endian::little ? int(mUnits & 3) : 3 - int(mUnits & 3);
        mPending |= quint64(u) << (16 * lane);
        if ((++mUnits & 3) == 0) {
            p_mix(mPending);
            mPending = 0;
        }
    }
    void codePoint(char32_t c)
    {
        if (c > 0xFFFF) {
            unit(QChar::highSurrogate(c));
            unit(QChar::lowSurrogate(c));
        } else {
            unit(char16_t(c));
        }
    }
    // The units' count goes in last: a NUL unit is no padding.
    size_t finish() { return finish(mPending, 0); }
    // The same after a last word holding that many units more.
    size_t finish(quint64 lastWord, qsizetype units)
    {
        mUnits += quint64(units);
        p_mix(lastWord);
        p_mix(quint64(mUnits));
        return size_t(mHash ^ (mHash >> 32));
    }

private:
    void p_mix(quint64 w) { mHash = (std::rotl(mHash ^ w, 29) + w) * 0x9E3779B97F4A7C15ULL; }

    quint64 mHash = 0x243F6A8885A308D3ULL;
    quint64 mPending = 0;    // units of the word being filled
    quint64 mUnits = 0;      // folded units so far
};

size_t foldedHash(QStringView text)
{
    FoldedHash hash;
    const auto* units = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype whole = text.size() & ~qsizetype(3);
    qsizetype i = 0;
    for (; i < whole; i += 4) {
        const quint64 w = fourUnits(units + i);
        if (w & kNonAsciiBits)
            break;
        hash.word(foldedAscii(w));
    }
    if (i == whole && i < text.size()) {
        // An ASCII tail of one to three units fills the last word as the
        // units one at a time would.
        quint64 w = 0;
        std::memcpy(&w, units + i, size_t(text.size() - i) * sizeof(char16_t));
        if (!(w & kNonAsciiBits))
            return hash.finish(foldedAscii(w), text.size() - i);
    }
    while (i < text.size())
        hash.codePoint(foldedCodePoint(text, i));
    return hash.finish();
}

} // namespace

size_t Dictionary::keyHash(const QVariant& key)
{
    if (const QString* text = HeldVariant::text(key))
        return foldedHash(*text);
    return qHash(keyToken(key));
}

bool Dictionary::sameKey(const QVariant& a, const QVariant& b)
{
    const QString* aText = HeldVariant::text(a);
    const QString* bText = HeldVariant::text(b);
    if (aText && bText)
        return foldedEqual(*aText, *bText);
    if (aText || bText)
        return false;
    return keyToken(a) == keyToken(b);
}

template <class SameKey>
qsizetype Dictionary::p_positionWhere(size_t hash, SameKey&& sameKey) const
{
    if (!d)
        return -1;
    qsizetype from = 0;
    if (!d->index.isEmpty()) {
        const auto it = d->index.constFind(hash);
        if (it == d->index.cend())
            return -1;
        if (sameKey(d->entries[*it].first))
            return *it;
        from = *it + 1;                              // another key with the same hash
    }
    const size_t* hashes = d->hashes;
    const qsizetype n = d->count;
    for (qsizetype i = from; i < n; ++i) {
        if (hashes[i] == hash && sameKey(d->entries[i].first))
            return i;
    }
    return -1;
}

qsizetype Dictionary::positionOf(const QVariant& key, size_t hash) const
{
    return p_positionWhere(hash, [&](const QVariant& stored) { return sameKey(stored, key); });
}

void Dictionary::rebuildIndex()
{
    d->index.clear();
    if (d->count <= kIndexThreshold)
        return;
    for (qsizetype i = 0; i < d->count; ++i)
        if (!d->index.contains(d->hashes[i]))
            d->index.insert(d->hashes[i], i);     // the first position of a hash
}

qsizetype Dictionary::count() const
{
    return d ? d->count : 0;
}

bool Dictionary::hasKey(const QVariant& key) const
{
    return d && positionOf(key, keyHash(key)) >= 0;
}

QVariant Dictionary::value(const QVariant& key, const QVariant& fallback) const
{
    if (!d)
        return fallback;
    const qsizetype position = positionOf(key, keyHash(key));
    return position < 0 ? fallback : HeldVariant::copy(d->entries[position].second);
}

QVariant Dictionary::value(QLatin1String key) const
{
    if (!d)
        return QVariant();
    QVarLengthArray<char16_t, 64> units(key.size());
    std::transform(key.begin(), key.end(), units.begin(), [](char c) { return char16_t(uchar(c)); });
    const QStringView text(units.constData(), units.size());
    const qsizetype position = p_positionWhere(foldedHash(text), [&](const QVariant& stored) {
        const QString* storedText = HeldVariant::text(stored);
        return storedText && foldedEqual(*storedText, text);
    });
    return position < 0 ? QVariant() : HeldVariant::copy(d->entries[position].second);
}

void Dictionary::setValue(const QVariant& key, const QVariant& value)
{
    mutableData();
    p_set(Entry(key, value), keyHash(key));
}

// Entries are relocatable (QVariant is): they move between blocks as bytes.
void Dictionary::p_makeRoom(qsizetype count)
{
    Data& data = *d;
    if (count <= data.room)
        return;
    const qsizetype room = std::max({count, data.room * 2, kFirstRoom * 2});
    void* grown = ::operator new(size_t(room) * (sizeof(Entry) + sizeof(size_t)));
    auto* entries = static_cast<Entry*>(grown);
    auto* hashes = reinterpret_cast<size_t*>(entries + room);
    std::memcpy(static_cast<void*>(entries), static_cast<const void*>(data.entries), size_t(data.count) * sizeof(Entry));
    std::memcpy(hashes, data.hashes, size_t(data.count) * sizeof(size_t));
    ::operator delete(data.grown);
    data.grown = grown;
    data.entries = entries;
    data.hashes = hashes;
    data.room = room;
}

void Dictionary::p_set(Entry&& entry, size_t hash)
{
    const qsizetype position = positionOf(entry.first, hash);
    if (position >= 0) {
        d->entries[position].second = std::move(entry.second); // the first spelling of the key stays
        return;
    }
    p_makeRoom(d->count + 1);
    Data& data = *d;
    new (data.entries + data.count) Entry(std::move(entry));
    data.hashes[data.count] = hash;
    ++data.count;
    if (data.count > kIndexThreshold) {
        if (data.index.isEmpty())
            rebuildIndex();
        else if (!data.index.contains(hash))
            data.index.insert(hash, data.count - 1);
    }
}

Dictionary Dictionary::fromEntries(std::span<Entry> entries, std::span<const size_t> hashes)
{
    Dictionary out(p_allocate(qsizetype(entries.size())));
    Data& data = *out.d;
    const bool hashed = hashes.size() == entries.size();
    // One bit per hash seen: a key whose bit is clear cannot be there yet,
    // so most members are appended without a search.
    quint64 seen = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t hash = hashed ? hashes[i] : keyHash(entries[i].first);
        const quint64 bit = quint64(1) << (hash & 63);
        if ((seen & bit) == 0 && data.count < kIndexThreshold) {
            new (data.entries + data.count) Entry(std::move(entries[i]));
            data.hashes[data.count++] = hash;
        } else {
            out.p_set(std::move(entries[i]), hash);
        }
        seen |= bit;
    }
    return out;
}

bool Dictionary::p_allDifferent(const Entry* entries, std::span<const size_t> hashes)
{
    quint64 seen = 0;
    for (size_t i = 0; i < hashes.size(); ++i) {
        const quint64 bit = quint64(1) << (hashes[i] & 63);
        if (seen & bit) {
            for (size_t j = 0; j < i; ++j) {
                if (hashes[j] == hashes[i] && sameKey(entries[j].first, entries[i].first))
                    return false;
            }
        }
        seen |= bit;
    }
    return true;
}

Dictionary Dictionary::fromEntries(QList<Entry>&& entries, std::span<const size_t> hashes)
{
    QList<Entry> taken = std::move(entries);
    return fromEntries(std::span<Entry>(taken.data(), size_t(taken.size())), hashes);
}

Dictionary Dictionary::p_fromRelocated(Entry* entries, const size_t* hashes, qsizetype count)
{
    Dictionary out(p_allocate(count));
    Data& data = *out.d;
    if (count == 0)
        return out; // the caller may have no storage at all
    if (count <= kIndexThreshold && p_allDifferent(entries, std::span<const size_t>(hashes, size_t(count)))) {
        std::memcpy(static_cast<void*>(data.entries), static_cast<const void*>(entries), size_t(count) * sizeof(Entry));
        std::memcpy(data.hashes, hashes, size_t(count) * sizeof(size_t));
        data.count = count;
        return out;
    }
    // Repeated keys, or enough entries for an index: one at a time.
    for (qsizetype i = 0; i < count; ++i) {
        out.p_set(std::move(entries[i]), hashes[i]);
        std::destroy_at(entries + i);
    }
    return out;
}

bool Dictionary::remove(const QVariant& key)
{
    if (!d)
        return false;
    const qsizetype position = positionOf(key, keyHash(key));
    if (position < 0)
        return false;
    Data& data = *d;
    std::destroy_at(data.entries + position);
    const size_t after = size_t(data.count - position - 1);
    std::memmove(static_cast<void*>(data.entries + position), static_cast<const void*>(data.entries + position + 1), after * sizeof(Entry));
    std::memmove(data.hashes + position, data.hashes + position + 1, after * sizeof(size_t));
    --data.count;
    if (!data.index.isEmpty())
        rebuildIndex();
    return true;
}

void Dictionary::clear()
{
    Data& data = mutableData();
    const qsizetype count = std::exchange(data.count, 0);
    std::destroy_n(data.entries, count);
    data.index.clear();
}

const Dictionary::Entry& Dictionary::at(qsizetype i) const
{
    if (!d || i < 0 || i >= d->count)
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("Dictionary entry %1 is out of range.").arg(i));
    return d->entries[i];
}

void Dictionary::setValueAt(qsizetype i, QVariant value)
{
    Data& data = mutableData();
    if (i < 0 || i >= data.count)
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("Dictionary entry %1 is out of range.").arg(i));
    data.entries[i].second = std::move(value);
}

QVariantList Dictionary::keys() const
{
    QVariantList out;
    out.reserve(count());
    for (const Entry& e : *this)
        out.append(e.first);
    return out;
}

QVariantList Dictionary::values() const
{
    QVariantList out;
    out.reserve(count());
    for (const Entry& e : *this)
        out.append(e.second);
    return out;
}

static bool holdsNested(const QVariant& v)
{
    return v.metaType() == QMetaType::fromType<Dictionary>() || v.metaType().id() == QMetaType::QVariantList;
}

static QVariant deepCopy(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Dictionary>())
        return v.value<Dictionary>().clone().toVariant();
    if (v.metaType().id() == QMetaType::QVariantList) {
        QVariantList list = v.toList();
        for (QVariant& item : list) {
            if (holdsNested(item))
                item = deepCopy(item);
        }
        return list;
    }
    return v;
}

Dictionary Dictionary::clone() const
{
    if (!d)
        return Dictionary();
    // Plain values are copied as they are; only nested dictionaries and
    // lists need copies of their own.
    Dictionary copy(p_allocate(d->count));
    Data& data = *copy.d;
    std::uninitialized_copy_n(d->entries, d->count, data.entries);
    std::memcpy(data.hashes, d->hashes, size_t(d->count) * sizeof(size_t));
    data.count = d->count;
    data.index = d->index;
    for (qsizetype i = 0; i < data.count; ++i) {
        QVariant& value = data.entries[i].second;
        if (holdsNested(value))
            value = deepCopy(value);
    }
    return copy;
}

QVariant Dictionary::cloneValue(const QVariant& value)
{
    return holdsNested(value) ? deepCopy(value) : value;
}

QList<Dictionary::Entry>::const_iterator Dictionary::begin() const
{
    return QList<Entry>::const_iterator(d ? d->entries : nullptr);
}

QList<Dictionary::Entry>::const_iterator Dictionary::end() const
{
    return QList<Entry>::const_iterator(d ? d->entries + d->count : nullptr);
}
