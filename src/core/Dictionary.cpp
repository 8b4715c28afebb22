#include "core/Dictionary.h"

#include "core/Variant.h"
#include "core/ZNTException.h"

#include <QLocale>
#include <cmath>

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

// Code points of a text, surrogate pairs joined.
template <class Visit>
void forEachCodePoint(QStringView text, Visit visit)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            visit(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else {
            visit(char32_t(unit));
        }
    }
}

// Texts that are one key: equal code point by code point once folded.
bool foldedEqual(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    QList<char32_t> left;
    forEachCodePoint(a, [&](char32_t c) { left.append(QChar::toCaseFolded(c)); });
    qsizetype i = 0;
    bool same = true;
    forEachCodePoint(b, [&](char32_t c) {
        same = same && i < left.size() && left.at(i) == QChar::toCaseFolded(c);
        ++i;
    });
    return same && i == left.size();
}

} // namespace

size_t Dictionary::keyHash(const QVariant& key)
{
    if (key.metaType().id() != QMetaType::QString)
        return qHash(keyToken(key));
    // FNV-1a over the folded code points: no text is made for it. ASCII,
    // most keys, folds inline.
    size_t h = 1469598103934665603ULL;
    const QStringView text(*static_cast<const QString*>(key.constData()));
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0x80)
            break;
        h = (h ^ char32_t(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit)) * 1099511628211ULL;
    }
    forEachCodePoint(text.mid(i), [&](char32_t c) {
        h = (h ^ QChar::toCaseFolded(c)) * 1099511628211ULL;
    });
    return h;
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
    const size_t* hashes = d->hashes.constData();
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
    out.d->entries.reserve(qsizetype(entries.size()));
    out.d->hashes.reserve(qsizetype(entries.size()));
    const bool hashed = hashes.size() == entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        out.p_set(std::move(entries[i]), hashed ? hashes[i] : keyHash(entries[i].first));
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
    d->hashes.removeAt(position);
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
