#pragma once
// ZNTEBookHTMLZ: the record of zipped HTML books ("htmlz"), read as the
// EPUB record reads its package, through ZNTHTMLZConsumer.

#include "ebook/formats/OPFPackageRecord.h"

namespace ZNTEBookLib {

class ZNTEBookHTMLZ : public OPFPackageRecord {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookHTMLZ"}; // its name in the format table
    ZNTEBookHTMLZ();                 // empty: its format entry and type label

protected:
    QStringList p_readPackage() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookHTMLZ>(*this); }
};

} // namespace ZNTEBookLib
