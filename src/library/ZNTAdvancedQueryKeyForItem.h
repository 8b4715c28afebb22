#pragma once
// ZNTAdvancedQueryKeyForItem: a key of the advanced search as a row offers
// it: the label shown in the key menu, the data type its values have
// ("stringtype", "datetype" or "numerictype") and the input mask given to
// the row's value field, in QLineEdit's syntax ("0000-00-00" for a date,
// "00.0" for a rating, or empty for none). Its whole
// state is one dictionary ("label", "expectedtype", "inputmask"); a getter
// answers the empty text for a key that is not there.
//
// Ownership: made with std::make_shared; clone() makes one of its own.
// Threads: the event-loop thread, with the advanced search window.
// Nothing here fails or sets a status.

#include "core/ZNTObjectWithProperties.h"

class ZNTAdvancedQueryKeyForItem : public ZNTCoreLib::ZNTObjectWithProperties {
public:
    // Frozen: the keys of the dictionary.
    static constexpr QLatin1String kExpectedTypeKey{"expectedtype"};
    static constexpr QLatin1String kLabelKey{"label"};
    static constexpr QLatin1String kInputMaskKey{"inputmask"};

    ZNTAdvancedQueryKeyForItem() = default;          // an empty dictionary
    // A new dictionary holding other's data type, input mask and label;
    // nothing else of other is copied.
    explicit ZNTAdvancedQueryKeyForItem(const ZNTAdvancedQueryKeyForItem& other);

    QString expectedDataType() const;
    void setExpectedDataType(const QString& type);
    virtual QString label() const;
    void setLabel(const QString& label);
    QString inputMask() const;
    void setInputMask(const QString& mask);

protected:
    QString p_text(QLatin1String key) const;         // "" when absent
    ZNTObjectRef p_clone() const override;
};

using ZNTAdvancedQueryKeyForItemRef = std::shared_ptr<ZNTAdvancedQueryKeyForItem>;
