#include "core/Dictionary.h"

#include "core/Variant.h"
#include "core/ZNTException.h"

#include <QLocale>
#include <bit>
#include <cmath>
#include <cstring>

Dictionary Dictionary::create()
{
    return Dictionary(std::make_shared<Data>());
}

Dictionary Dictionary::fromVariant(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Dictionary>())
        return v.value<Dictionary>();
    return Dictionary();
}

QVariant Dictionary::toVariant() const
{
    if (!d)
        return QVariant();
    return QVariant::fromValue(*this);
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
    if (key.metaType().id() != QMetaType::QString)
        return qHash(keyToken(key));
    return foldedHash(*static_cast<const QString*>(key.constData()));
}

bool Dictionary::sameKey(const QVariant& a, const QVariant& b)
{
    const bool aText = a.metaType().id() == QMetaType::QString;
    const bool bText = b.metaType().id() == QMetaType::QString;
    if (aText && bText)
        return foldedEqual(*static_cast<const QString*>(a.constData()), *static_cast<const QString*>(b.constData()));
    if (aText != bText)
        return false;
    return keyToken(a) == keyToken(b);
}

qsizetype Dictionary::positionOf(const QVariant& key, size_t hash) const
{
    if (!d)
        return -1;
    qsizetype from = 0;
    if (!d->index.isEmpty()) {
        const auto it = d->index.constFind(hash);
        if (it == d->index.cend())
            return -1;
        if (sameKey(d->entries.at(*it).first, key))
            return *it;
        from = *it + 1;                              // another key with the same hash
    }
    const size_t* hashes = d->hashes.data();
    const qsizetype n = d->hashes.size();
    for (qsizetype i = from; i < n; ++i) {
        if (hashes[i] == hash && sameKey(d->entries.at(i).first, key))
            return i;
    }
    return -1;
}

void Dictionary::rebuildIndex()
{
    d->index.clear();
    if (d->entries.size() <= kIndexThreshold)
        return;
    for (qsizetype i = 0; i < d->hashes.size(); ++i)
        if (!d->index.contains(d->hashes.at(i)))
            d->index.insert(d->hashes.at(i), i);     // the first position of a hash
}

qsizetype Dictionary::count() const
{
    return d ? d->entries.size() : 0;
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
    return position < 0 ? fallback : d->entries.at(position).second;
}

void Dictionary::setValue(const QVariant& key, const QVariant& value)
{
    mutableData();
    p_set(Entry(key, value), keyHash(key));
}

void Dictionary::p_set(Entry&& entry, size_t hash)
{
    Data& data = *d;
    const qsizetype position = positionOf(entry.first, hash);
    if (position >= 0) {
        data.entries[position].second = std::move(entry.second); // the first spelling of the key stays
        return;
    }
    data.entries.append(std::move(entry));
    data.hashes.append(hash);
    if (data.entries.size() > kIndexThreshold) {
        if (data.index.isEmpty())
            rebuildIndex();
        else if (!data.index.contains(hash))
            data.index.insert(hash, data.entries.size() - 1);
    }
}

Dictionary Dictionary::fromEntries(std::span<Entry> entries, std::span<const size_t> hashes)
{
    Dictionary out = create();
    Data& data = *out.d;
    data.entries.reserve(qsizetype(entries.size()));
    data.hashes.reserve(qsizetype(entries.size()));
    const bool hashed = hashes.size() == entries.size();
    // One bit per hash seen: a key whose bit is clear cannot be there yet,
    // so most members are appended without a search.
    quint64 seen = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t hash = hashed ? hashes[i] : keyHash(entries[i].first);
        const quint64 bit = quint64(1) << (hash & 63);
        if ((seen & bit) == 0 && data.entries.size() < kIndexThreshold) {
            data.entries.append(std::move(entries[i]));
            data.hashes.append(hash);
        } else {
            out.p_set(std::move(entries[i]), hash);
        }
        seen |= bit;
    }
    return out;
}

bool Dictionary::p_allDifferent(const QList<Entry>& entries, std::span<const size_t> hashes)
{
    quint64 seen = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const quint64 bit = quint64(1) << (hashes[size_t(i)] & 63);
        if (seen & bit) {
            for (qsizetype j = 0; j < i; ++j) {
                if (hashes[size_t(j)] == hashes[size_t(i)] && sameKey(entries.at(j).first, entries.at(i).first))
                    return false;
            }
        }
        seen |= bit;
    }
    return true;
}

Dictionary Dictionary::fromEntries(QList<Entry>&& entries, std::span<const size_t> hashes)
{
    QVarLengthArray<size_t, kInlineHashes> computed;
    if (hashes.size() != size_t(entries.size())) {
        computed.reserve(entries.size());
        for (const Entry& e : std::as_const(entries))
            computed.append(keyHash(e.first));
        hashes = std::span<const size_t>(computed.data(), size_t(computed.size()));
    }
    if (entries.size() > kIndexThreshold || !p_allDifferent(entries, hashes))
        return fromEntries(std::span<Entry>(entries.data(), size_t(entries.size())), hashes);
    Dictionary out = create();
    out.d->entries = std::move(entries);
    out.d->hashes.append(hashes.data(), qsizetype(hashes.size()));
    return out;
}

bool Dictionary::remove(const QVariant& key)
{
    if (!d)
        return false;
    const qsizetype position = positionOf(key, keyHash(key));
    if (position < 0)
        return false;
    d->entries.removeAt(position);
    d->hashes.remove(position);
    if (!d->index.isEmpty())
        rebuildIndex();
    return true;
}

void Dictionary::clear()
{
    Data& data = mutableData();
    data.entries.clear();
    data.hashes.clear();
    data.index.clear();
}

const Dictionary::Entry& Dictionary::at(qsizetype i) const
{
    if (!d || i < 0 || i >= d->entries.size())
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("Dictionary entry %1 is out of range.").arg(i));
    return d->entries.at(i);
}

void Dictionary::setValueAt(qsizetype i, QVariant value)
{
    Data& data = mutableData();
    if (i < 0 || i >= data.entries.size())
        throw ZNTCoreLib::ZNTException(-108, QStringLiteral("Dictionary entry %1 is out of range.").arg(i));
    data.entries[i].second = std::move(value);
}

QVariantList Dictionary::keys() const
{
    QVariantList out;
    if (d) {
        out.reserve(d->entries.size());
        for (const Entry& e : d->entries)
            out.append(e.first);
    }
    return out;
}

QVariantList Dictionary::values() const
{
    QVariantList out;
    if (d) {
        out.reserve(d->entries.size());
        for (const Entry& e : d->entries)
            out.append(e.second);
    }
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
    // Plain values are copied with the list at once; only nested
    // dictionaries and lists need copies of their own.
    auto copy = std::make_shared<Data>(*d);
    copy->entries.detach();
    for (Entry& e : copy->entries) {
        if (holdsNested(e.second))
            e.second = deepCopy(e.second);
    }
    return Dictionary(std::move(copy));
}

QVariant Dictionary::cloneValue(const QVariant& value)
{
    return holdsNested(value) ? deepCopy(value) : value;
}

static const QList<Dictionary::Entry> kNoEntries;

QList<Dictionary::Entry>::const_iterator Dictionary::begin() const
{
    return d ? d->entries.cbegin() : kNoEntries.cbegin();
}

QList<Dictionary::Entry>::const_iterator Dictionary::end() const
{
    return d ? d->entries.cend() : kNoEntries.cend();
}
