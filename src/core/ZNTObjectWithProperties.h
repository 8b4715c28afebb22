#pragma once
// A ZNTObject whose whole state is one property dictionary (mStorage).
// The dictionary is shared, never copied, by data(), setData(), serialize()
// and deserialize(): a change through a handed-out dictionary changes the
// object. With no dictionary the object is invalid. Status NoDictionary is
// set when the dictionary cannot be created. One thread at a time.

#include "core/ZNTObject.h"

namespace ZNTCoreLib {

class ZNTObjectWithProperties : public ZNTObject {
public:
    using ZNTObject::deserialize;
    using ZNTObject::serialize;

    bool isValid() const override;                 // true when the dictionary exists
    void defaultStatus() override;                 // empties the dictionary in place (the status stays)
    void deserialize(const Dictionary& data) override; // adopts data (shared); none changes nothing
    Dictionary serialize() const override;         // data(), or a new empty dictionary that is not kept

    // The value under key, or none when absent or without a dictionary.
    QVariant valueForKey(const QVariant& key) const;
    QVariant valueForKey(QLatin1String key) const { return mStorage.value(key); } // the same, for a text key
    // Stores value under key when p_checkValueForKey() allows it; otherwise
    // nothing happens, silently.
    virtual void setValueForKey(const QVariant& key, const QVariant& value);

    Dictionary data() const { return mStorage; }   // the object's own dictionary
    virtual void setData(const Dictionary& data);  // shared; a null handle makes the object invalid

protected:
    ZNTObjectWithProperties();
    ZNTObjectWithProperties(const ZNTObjectWithProperties&) = default;

    // Both objects' serialize() hold the same entries, in any order.
    bool p_checkForEquality(const ZNTObject& other) const override;
    // Whether value may be stored under key. The base: when the dictionary exists.
    virtual bool p_checkValueForKey(const QVariant& key, const QVariant& value) const;

    Dictionary mStorage;
};

} // namespace ZNTCoreLib
