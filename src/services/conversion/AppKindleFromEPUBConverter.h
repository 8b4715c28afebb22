#pragma once
// AppKindleFromEPUBConverter: an AZW3 book from an EPUB book, written by
// calibre's ebook-convert (Debian package "calibre"), the only KF8 writer
// in the archive. The tool writes "<work folder>/<name>.azw3" in a private
// folder; the result is named after the source (the last extension
// replaced by "azw3" when it is the input format: "a.b.epub" -> "a.b.azw3")
// and counts only when the tool exits 0 and the file holds "BOOKMOBI" at
// offset 60. Targets "azw" and "mobi" give the same AZW3 file.
//
// Inputs "epub", "html"; outputs "azw3", "azw", "mobi" (only epub -> Kindle
// is chosen by bestSuitedConverter). Without ebook-convert the converter is
// not valid. Time-out: ten minutes. Threads: as AppBookConverter.

#include "services/conversion/AppBookConverter.h"

class AppKindleFromEPUBConverter : public AppBookConverter {
public:
    static constexpr int kTimeoutMs = 10 * 60 * 1000;

    AppKindleFromEPUBConverter() = default;
    explicit AppKindleFromEPUBConverter(const QString& format) { setFormatToConvert(format); }

    QString classname() const override { return QStringLiteral("AppKindleFromEPUBConverter"); }
    QStringList acceptedInFormats() const override { return inputFormats(); }
    QStringList availableOutFormats() const override { return outputFormats(); }

    static const QStringList& inputFormats();
    static const QStringList& outputFormats();

    // The tool's name as ToolRunner looks it up.
    static QString toolName() { return QStringLiteral("ebook-convert"); }

protected:
    FolderItem p_convert(const FolderItem& source, const QString& outFormat, const FolderItem& outputFolder) override;
    QString p_missingToolReason() const override;
};
