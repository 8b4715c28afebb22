/*
 * Ties the EPUB record to the shared OPF code: the constructor passes its format entry, and
 * p_readPackage names ZNTEPUBConsumer as reader.
 */
#include "ebook/formats/ZNTEBookEPUB.h"

#include "ebook/formats/OPFPackageParse.h"
#include "ebook/readers/ZNTEPUBConsumer.h"

namespace ZNTEBookLib {

ZNTEBookEPUB::ZNTEBookEPUB()
    : OPFPackageRecord(kRecordClass, QStringLiteral("epub"))
{
}

QStringList ZNTEBookEPUB::p_readPackage()
{
    return FormatRecords::fillFromOPFReader<ZNTEPUBConsumer>(*this);
}

} // namespace ZNTEBookLib
