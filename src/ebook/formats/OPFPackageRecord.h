#pragma once
// OPFPackageRecord: the base of the records whose book is a zipped package
// with an OPF document (EPUB, HTMLZ). It accepts the files the format table
// gives its record class (FormatTableRecord) and loads the package as they
// all do: the type, MIME type, Dublin Core, series and index, notes,
// keywords, the cover (else image 1) and the image entries, which are read
// when asked for. A subclass says only which package reader reads its
// format (p_readPackage).
// One thread at a time, as every record.

#include "ebook/formats/FormatTableRecord.h"

namespace ZNTEBookLib {

class OPFPackageRecord : public FormatTableRecord {
protected:
    // A new record of recordClass (its name in the format table), with the
    // format entry of keyExtension and the type label.
    OPFPackageRecord(QLatin1String recordClass, const QString& keyExtension);

    void p_parseMetaInfo() override;
    // Reads the package through the format's reader and fills the record
    // from it (FormatRecords::fillFromOPFReader); the package's image paths.
    virtual QStringList p_readPackage() = 0;
};

} // namespace ZNTEBookLib
