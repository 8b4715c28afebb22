/*
 * Implements the object hooks on top of one shared dictionary handle. Reads, writes, validity and
 * equality all go through mStorage, so replacing it in setData() changes all of them at once.
 */
#include "core/ZNTObjectWithProperties.h"

namespace ZNTCoreLib {

ZNTObjectWithProperties::ZNTObjectWithProperties()
    : mStorage(Dictionary::create())
{
    if (mStorage.isNull())
        setError(ZNTObject::Status::NoDictionary);
}

bool ZNTObjectWithProperties::isValid() const
{
    return !mStorage.isNull();
}

void ZNTObjectWithProperties::defaultStatus()
{
    // Clearing in place also empties the dictionary for everyone who shares it; a fresh one is
    // made only when there is none.
    if (mStorage.isNull())
        mStorage = Dictionary::create();
    else
        mStorage.clear();
}

void ZNTObjectWithProperties::deserialize(const Dictionary& data)
{
    if (!data.isNull())
        setData(data);
}

Dictionary ZNTObjectWithProperties::serialize() const
{
    return mStorage.isNull() ? Dictionary::create() : mStorage;
}

QVariant ZNTObjectWithProperties::valueForKey(const QVariant& key) const
{
    return mStorage.value(key);
}

void ZNTObjectWithProperties::setValueForKey(const QVariant& key, const QVariant& value)
{
    if (p_checkValueForKey(key, value))
        mStorage.setValue(key, value);
}

void ZNTObjectWithProperties::setData(const Dictionary& data)
{
    mStorage = data;
}

bool ZNTObjectWithProperties::p_checkForEquality(const ZNTObject& other) const
{
    const auto* that = dynamic_cast<const ZNTObjectWithProperties*>(&other);
    if (!that)
        return false;
    // Both sides go through the virtual serialize(), so a subclass that overrides it is compared
    // by what it would save.
    const Dictionary theirs = that->serialize();
    const Dictionary mine = serialize();
    if (theirs.isNull() || mine.isNull())
        return theirs.isNull() && mine.isNull();
    if (theirs.count() != mine.count())
        return false;
    for (const auto& [key, value] : mine) {
        // With equal counts, one pass over mine is enough. hasKey() tells a missing key from one
        // stored with no value.
        if (!theirs.hasKey(key) || !variantEquals(value, theirs.value(key)))
            return false;
    }
    return true;
}

bool ZNTObjectWithProperties::p_checkValueForKey(const QVariant&, const QVariant&) const
{
    return !mStorage.isNull();
}

} // namespace ZNTCoreLib
