/*
 * Records a book without opening it: construction is left to FormatTableRecord, and the parse sets
 * only the type label.
 */
#include "ebook/formats/NameOnlyRecord.h"

#include "ebook/formats/FormatRecordSupport.h"

namespace ZNTEBookLib {

NameOnlyRecord::NameOnlyRecord(const QString& keyExtension, QLatin1String recordClass)
    : FormatTableRecord(recordClass, keyExtension)
{
}

void NameOnlyRecord::p_parseMetaInfo()
{
    setType(FormatRecords::kTypeElectronicBook);
}

} // namespace ZNTEBookLib
