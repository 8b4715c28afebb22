/*
 * Ties the HTMLZ record to the shared OPF code: the constructor passes its format entry, and
 * p_readPackage names ZNTHTMLZConsumer as reader.
 */
#include "ebook/formats/ZNTEBookHTMLZ.h"

#include "ebook/formats/OPFPackageParse.h"
#include "ebook/readers/ZNTHTMLZConsumer.h"

namespace ZNTEBookLib {

ZNTEBookHTMLZ::ZNTEBookHTMLZ()
    : OPFPackageRecord(kRecordClass, QStringLiteral("htmlz"))
{
}

QStringList ZNTEBookHTMLZ::p_readPackage()
{
    return FormatRecords::fillFromOPFReader<ZNTHTMLZConsumer>(*this);
}

} // namespace ZNTEBookLib
