#pragma once
// HeldVariant: variants of the kinds the system's trees are made of (texts,
// numbers, flags, dictionaries, lists) made, read and dropped inline, where
// QVariant's own members are calls into Qt and through the type's table.
// The variants are ordinary ones: the value sits inside the variant, as
// QVariant keeps any relocatable type that fits, and Qt reads them as its
// own. A variant of any other kind, or whose value has a block of its own,
// takes QVariant's own way. Pure functions: any thread.

#include "core/Dictionary.h"

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

namespace HeldVariant {

// A list's storage: QList holds nothing else, so a list and its storage
// are one object at one address.
inline QArrayDataPointer<QVariant>& storageOf(QVariantList& list)
{
    static_assert(std::is_standard_layout_v<QVariantList> && sizeof(QVariantList) == sizeof(QArrayDataPointer<QVariant>));
    return *reinterpret_cast<QArrayDataPointer<QVariant>*>(&list);
}

// A list of count variants that lie at items, moved in as their bytes
// (QVariant is relocatable): the caller neither uses nor destroys them after.
inline QVariantList relocatedList(QVariant* items, qsizetype count)
{
    QVariantList list;
    if (count > 0) {
        const auto [block, moved] = QTypedArrayData<QVariant>::allocate(count);
        Q_CHECK_PTR(block);
        std::memcpy(static_cast<void*>(moved), static_cast<const void*>(items), size_t(count) * sizeof(QVariant));
        storageOf(list) = QArrayDataPointer<QVariant>(block, moved, count);
    }
    return list;
}

// The value if v holds exactly a T inside itself; nullptr otherwise (also
// for a T in a block of its own, which only QVariant's own members read).
template <class T>
const T* get(const QVariant& v)
{
    const QVariant::Private& held = v.data_ptr();
    if (held.is_shared || held.typeInterface() != QMetaType::fromType<T>().iface())
        return nullptr;
    return reinterpret_cast<const T*>(&held.data.data);
}

// The text v holds, by either way of looking; nullptr for anything else.
inline const QString* text(const QVariant& v)
{
    if (const QString* found = get<QString>(v))
        return found;
    if (v.metaType().id() == QMetaType::QString)
        return static_cast<const QString*>(v.constData());
    return nullptr;
}

// Fills a variant that holds nothing (as QVariant() is) with value, moved in.
template <class T>
void fill(QVariant& none, T&& value)
{
    using Held = std::decay_t<T>;
    static_assert(QVariant::Private::CanUseInternalSpace<Held>);
    QVariant::Private& held = none.data_ptr();
    held.is_null = false; // field by field: a whole Private copied in stalls on its parts
    held.packedType = quintptr(QMetaType::fromType<Held>().iface()) >> 2;
    new (&held.data.data) Held(std::forward<T>(value));
}

// A variant holding value, made at raw space at.
template <class T>
void place(void* at, T&& value)
{
    fill(*new (at) QVariant(), std::forward<T>(value));
}

template <class T>
QVariant make(T&& value)
{
    QVariant out;
    fill(out, std::forward<T>(value));
    return out;
}

// A copy of v, as QVariant's copy would make.
inline QVariant copy(const QVariant& v)
{
    const QVariant::Private& held = v.data_ptr();
    if (!held.is_shared) {
        const QtPrivate::QMetaTypeInterface* type = held.typeInterface();
        if (type == QMetaType::fromType<QString>().iface())
            return make(QString(*reinterpret_cast<const QString*>(&held.data.data)));
        if (type == QMetaType::fromType<Dictionary>().iface())
            return make(Dictionary(*reinterpret_cast<const Dictionary*>(&held.data.data)));
        if (!type || type == QMetaType::fromType<qint64>().iface() || type == QMetaType::fromType<double>().iface()
            || type == QMetaType::fromType<bool>().iface()) {
            QVariant out;
            out.data_ptr() = held; // plain bytes
            return out;
        }
    }
    return v;
}

// Destroys v as ~QVariant would; v is then raw space.
inline void drop(QVariant& v)
{
    QVariant::Private& held = v.data_ptr();
    if (!held.is_shared) {
        const QtPrivate::QMetaTypeInterface* type = held.typeInterface();
        if (type == QMetaType::fromType<QString>().iface()) {
            std::destroy_at(reinterpret_cast<QString*>(&held.data.data));
            return;
        }
        if (!type || type == QMetaType::fromType<qint64>().iface() || type == QMetaType::fromType<double>().iface()
            || type == QMetaType::fromType<bool>().iface())
            return;
        if (type == QMetaType::fromType<Dictionary>().iface()) {
            std::destroy_at(reinterpret_cast<Dictionary*>(&held.data.data));
            return;
        }
        if (type == QMetaType::fromType<QVariantList>().iface()) {
            auto* list = reinterpret_cast<QVariantList*>(&held.data.data);
            QArrayDataPointer<QVariant>& storage = storageOf(*list);
            if (storage.d_ptr() && !storage.isShared()) {
                // The last holder: its elements go this way too.
                for (qsizetype i = 0; i < storage.size; ++i)
                    drop(storage.ptr[i]);
                storage.size = 0;
            }
            std::destroy_at(list);
            return;
        }
    }
    std::destroy_at(&v);
}

} // namespace HeldVariant
