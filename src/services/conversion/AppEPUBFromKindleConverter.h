#pragma once
// AppEPUBFromKindleConverter: an EPUB book from a MOBI, AZW or AZW3 book,
// in-process (no tool):
//  - AZW and AZW3: the Kindle reader (AppKindleConsumer) unpacks the book,
//    whose EPUB part is already a finished EPUB (epubConvertedFile);
//  - MOBI: the book extractor unpacks it into the MOBI layout (pages,
//    images/, the OPF and the NCX), which becomes an EPUB container:
//    "mimetype" first and stored, META-INF/container.xml naming the OPF
//    by its real name, then every unpacked file under its exact relative
//    name, zipped by libarchive's writer.
// The result is named after the source with only its last extension
// replaced ("Vol.1.mobi" -> "Vol.1.epub") and counts only when it is an
// EPUB container (mimetype first, stored).
//
// Inputs "azw3", "azw", "mobi"; output "epub"; any output format asked of
// p_convert still gives an EPUB. Failures: status ConversionFailed (or the
// extractor's code), reported. Threads: as AppBookConverter.

#include "services/conversion/AppBookConverter.h"

class AppEPUBFromKindleConverter : public AppBookConverter {
public:
    AppEPUBFromKindleConverter() = default;
    explicit AppEPUBFromKindleConverter(const QString& format) { setFormatToConvert(format); }

    QString classname() const override { return QStringLiteral("AppEPUBFromKindleConverter"); }
    QStringList acceptedInFormats() const override { return inputFormats(); }
    QStringList availableOutFormats() const override { return outputFormats(); }

    static const QStringList& inputFormats();
    static const QStringList& outputFormats();

    // The EPUB container of an unpacked MOBI folder (see above), written to
    // archive; false when the folder holds no OPF or the archive cannot be
    // written (then why, in words, to why when given).
    static bool packMobiFolder(const QString& folder, const QString& archive, QString* why = nullptr);

protected:
    FolderItem p_convert(const FolderItem& source, const QString& outFormat, const FolderItem& outputFolder) override;

private:
    FolderItem pp_convertFromMOBI(const FolderItem& source, const FolderItem& outputFolder, const QString& name);
    FolderItem pp_convertFromAZW3(const FolderItem& source, const FolderItem& outputFolder, const QString& name);
};
