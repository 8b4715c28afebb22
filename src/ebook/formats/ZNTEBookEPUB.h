#pragma once
// ZNTEBookEPUB: the record of EPUB and iBooks packages ("epub", "ibooks").
// Loading reads the package through ZNTEPUBConsumer on the record's own
// extractor, as OPFPackageRecord says: MIME type, Dublin Core, series and
// index, notes, keywords, the cover (else image 1) and the image entries,
// which are read when asked for.

#include "ebook/formats/OPFPackageRecord.h"

namespace ZNTEBookLib {

class ZNTEBookEPUB : public OPFPackageRecord {
public:
    static constexpr QLatin1String kRecordClass{"ZNTEBookEPUB"}; // its name in the format table
    ZNTEBookEPUB();                 // empty: its format entry and type label

protected:
    QStringList p_readPackage() override;
    ZNTObjectRef p_clone() const override { return std::make_shared<ZNTEBookEPUB>(*this); }
};

} // namespace ZNTEBookLib
