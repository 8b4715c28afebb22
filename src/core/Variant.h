#pragma once
// Comparing and classifying variants the system's way. Use these, never
// QVariant::operator==:
//  - none (an invalid QVariant) equals only none;
//  - numbers compare by value, whatever their width; booleans only with booleans;
//  - texts compare without regard to letter case;
//  - byte blocks compare byte by byte; dates by instant;
//  - lists element by element; pairs left then right;
//  - dictionaries and objects by identity.
// Values of different kinds are never equal; they order by kind.
// Pure functions: callable from any thread.

#include <QMetaType>
#include <QVariant>
#include <memory>

namespace ZNTCoreLib { class ZNTObject; }

using ZNTObjectRef = std::shared_ptr<ZNTCoreLib::ZNTObject>;
Q_DECLARE_METATYPE(ZNTObjectRef)

bool variantEquals(const QVariant& a, const QVariant& b);
int variantCompare(const QVariant& a, const QVariant& b); // -1, 0 or 1

bool variantIsNone(const QVariant& v);
bool variantIsInteger(const QVariant& v);   // signed or unsigned integer kinds, not bool
bool variantIsNumber(const QVariant& v);    // integers and reals, not bool
bool variantIsText(const QVariant& v);

// The identity of an object held in a variant (a ZNTObject reference, a
// QObject pointer, a dictionary), or nullptr when it holds a value.
const void* variantObjectIdentity(const QVariant& v);

// Objects in variants: every ZNTObject travels as a ZNTObjectRef, so that any
// receiver can take it back as the class it expects.
template <class T>
QVariant objectVariant(const std::shared_ptr<T>& object)
{
    if (!object)
        return QVariant();
    return QVariant::fromValue(ZNTObjectRef(object));
}

template <class T>
std::shared_ptr<T> variantObject(const QVariant& v)
{
    if (v.metaType() != QMetaType::fromType<ZNTObjectRef>())
        return nullptr;
    return std::dynamic_pointer_cast<T>(v.value<ZNTObjectRef>());
}
