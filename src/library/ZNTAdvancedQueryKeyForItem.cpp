/*
 * Keeps an item's expected data type, label and input mask as text properties under fixed keys
 * instead of in fields, so getters, setters and copying all go through the same keyed store.
 */
#include "library/ZNTAdvancedQueryKeyForItem.h"

// The base is default-constructed, not copied: a property not set again below is lost in the copy,
// and so in p_clone().
ZNTAdvancedQueryKeyForItem::ZNTAdvancedQueryKeyForItem(const ZNTAdvancedQueryKeyForItem& other)
    : ZNTObjectWithProperties()
{
    // Only what a key row shows is copied, in this order; the copy owns a
    // dictionary of its own.
    setExpectedDataType(other.expectedDataType());
    setInputMask(other.inputMask());
    // The qualified call takes the label stored under kLabelKey, even if a subclass overrides
    // label().
    setLabel(other.ZNTAdvancedQueryKeyForItem::label());
}

QString ZNTAdvancedQueryKeyForItem::p_text(QLatin1String key) const
{
    return valueForKey(QString(key)).toString();
}

QString ZNTAdvancedQueryKeyForItem::expectedDataType() const
{
    return p_text(kExpectedTypeKey);
}

void ZNTAdvancedQueryKeyForItem::setExpectedDataType(const QString& type)
{
    setValueForKey(QString(kExpectedTypeKey), type);
}

QString ZNTAdvancedQueryKeyForItem::label() const
{
    return p_text(kLabelKey);
}

void ZNTAdvancedQueryKeyForItem::setLabel(const QString& label)
{
    setValueForKey(QString(kLabelKey), label);
}

QString ZNTAdvancedQueryKeyForItem::inputMask() const
{
    return p_text(kInputMaskKey);
}

void ZNTAdvancedQueryKeyForItem::setInputMask(const QString& mask)
{
    setValueForKey(QString(kInputMaskKey), mask);
}

// Copies through the copy constructor above; a subclass that does not override this is cloned as a
// plain ZNTAdvancedQueryKeyForItem.
ZNTObjectRef ZNTAdvancedQueryKeyForItem::p_clone() const
{
    return std::make_shared<ZNTAdvancedQueryKeyForItem>(*this);
}
