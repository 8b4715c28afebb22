#pragma once
// AppMacTextUtilConverter: text documents among "odt", "txt", "rtf",
// "rtfd", "html", "doc" and "docx", converted by LibreOffice without a
// window (soffice from "libreoffice-writer-nogui"), which reads and writes
// all of them:
//
//   soffice --headless --norestore --nolockcheck
//           -env:UserInstallation=<profile URL> [--infilter=<filter>]
//           --convert-to <filter> --outdir <private folder> <private source>
//
// The source is copied into a private folder under a fixed name, so the
// tool's own naming (the source's name before its last dot) is known; the
// result moves into the output folder under the naming rule (the last
// extension replaced when it is the input format, else the new one added:
// "page.htm" as html gives "page.htm.odt", "README" as txt "README.docx").
// RTFD is ours around the tool: an input package gives its "TXT.rtf" (else
// its first ".rtf"); an output is a folder "<name>.rtfd" holding "TXT.rtf".
//
// soffice keeps one profile: ours is one private folder (0700) under the
// user's cache, and one soffice runs at a time in this process (the tool
// refuses a second instance on one profile). It can exit 0 without writing
// anything: the output decides, and a run that leaves none gives status
// NoOutput (else the exit status). Time-out: three minutes.
// Threads: as AppBookConverter; runs queue on one lock.

#include "services/conversion/AppBookConverter.h"

class AppMacTextUtilConverter : public AppBookConverter {
public:
    static constexpr int kTimeoutMs = 3 * 60 * 1000;

    AppMacTextUtilConverter() = default;
    explicit AppMacTextUtilConverter(const QString& format) { setFormatToConvert(format); }

    QString classname() const override { return QStringLiteral("AppMacTextUtilConverter"); }
    QStringList acceptedInFormats() const override { return inputFormats(); }
    QStringList availableOutFormats() const override { return outputFormats(); }

    static const QStringList& inputFormats();
    static const QStringList& outputFormats();

    static QString toolName() { return QStringLiteral("soffice"); }
    // The profile folder soffice is given (created 0700 on first use).
    static QString profileFolder();
    // Test seam: another profile folder; empty restores the default.
    static void testOnlySetProfileFolder(const QString& folder);

protected:
    FolderItem p_convert(const FolderItem& source, const QString& outFormat, const FolderItem& outputFolder) override;
    QString p_missingToolReason() const override;
};
