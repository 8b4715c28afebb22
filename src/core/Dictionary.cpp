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

qsizetype Dictionary::count() const
{
    return d ? d->entries.size() : 0;
}

bool Dictionary::hasKey(const QVariant& key) const
{
    return d && d->index.contains(keyToken(key));
}

QVariant Dictionary::value(const QVariant& key, const QVariant& fallback) const
{
    if (!d)
        return fallback;
    const auto it = d->index.constFind(keyToken(key));
    return it == d->index.cend() ? fallback : d->entries.at(*it).second;
}

void Dictionary::setValue(const QVariant& key, const QVariant& value)
{
    Data& data = mutableData();
    const QString token = keyToken(key);
    const auto it = data.index.constFind(token);
    if (it != data.index.cend()) {
        data.entries[*it].second = value; // the first spelling of the key stays
        return;
    }
    data.index.insert(token, data.entries.size());
    data.entries.append(Entry(key, value));
}

bool Dictionary::remove(const QVariant& key)
{
    if (!d)
        return false;
    const auto it = d->index.find(keyToken(key));
    if (it == d->index.end())
        return false;
    const qsizetype position = *it;
    d->index.erase(it);
    d->entries.removeAt(position);
    rebuildIndexFrom(position);
    return true;
}

void Dictionary::rebuildIndexFrom(qsizetype position)
{
    for (qsizetype i = position; i < d->entries.size(); ++i)
        d->index[keyToken(d->entries.at(i).first)] = i;
}

void Dictionary::clear()
{
    Data& data = mutableData();
    data.entries.clear();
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

static const QList<Dictionary::Entry> kNoEntries;

QList<Dictionary::Entry>::const_iterator Dictionary::begin() const
{
    return d ? d->entries.cbegin() : kNoEntries.cbegin();
}

QList<Dictionary::Entry>::const_iterator Dictionary::end() const
{
    return d ? d->entries.cend() : kNoEntries.cend();
}
