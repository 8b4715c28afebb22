/*
 * Converts text documents by running soffice on a private copy of the source. One table row per
 * format drives both directions: the source's row gives the copy's extension and import filter,
 * the target's row the export filter and the extension to look for afterwards. RTFD is unpacked to
 * plain RTF before the run and wrapped again after it. Conversions share the profile folder, so
 * only the tool run itself is serialised; copying and delivery are not.
 */
#include "services/conversion/AppMacTextUtilConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QUrl>

namespace {

// One soffice at a time: instances on one profile would refuse each other.
QMutex gRunLock;
// Separate from gRunLock, so that asking for the profile folder does not wait behind a conversion
// that may take minutes.
QMutex gProfileLock;
QString gProfileOverride; // guarded by gProfileLock

const QString kRtfdText = QStringLiteral("TXT.rtf");

// A row serves its format as source (extension, importBy) and as target (extension, exportTo).
struct Filter {
    const char* format;    // ours
    const char* extension; // what the tool writes
    const char* exportTo;  // --convert-to
    const char* importBy;  // --infilter, when the extension alone does not choose the right one
};

// The tool's filter names are its own (frozen by the tool, not by us).
constexpr Filter kFilters[] = {
    {"odt", "odt", "odt", nullptr},
    {"docx", "docx", "docx:MS Word 2007 XML", nullptr},
    {"doc", "doc", "doc:MS Word 97", nullptr},
    {"rtf", "rtf", "rtf:Rich Text Format", nullptr},
    {"rtfd", "rtf", "rtf:Rich Text Format", nullptr},
    {"html", "html", "html:XHTML Writer File:UTF8", "HTML (StarWriter)"},
    {"txt", "txt", "txt:Text (encoded):UTF8", "Text (encoded):UTF8"},
};

// The pointer leads into the static table, so it stays valid and nobody frees it. Null means no
// row: "HTML" is found, "htm" is not.
const Filter* filterFor(const QString& format)
{
    for (const Filter& filter : kFilters) {
        if (format.compare(QLatin1String(filter.format), Qt::CaseInsensitive) == 0)
            return &filter;
    }
    return nullptr;
}

// The document inside an RTFD package: "TXT.rtf", else its first ".rtf".
QString rtfdText(const QString& package)
{
    const QDir folder(package);
    if (QFileInfo(folder.filePath(kRtfdText)).isFile())
        return folder.filePath(kRtfdText);
    // Name filters ignore case unless told otherwise, and so does this sort: of "b.rtf" and
    // "A.RTF" the second is taken. An empty answer becomes NoInputFile in p_convert.
    const QStringList rtfs = folder.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    return rtfs.isEmpty() ? QString() : folder.filePath(rtfs.first());
}

// Also resets the permissions of a folder that already exists, so a profile that was opened to
// others is closed again before each run.
bool makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    // Must come before isDir(), which follows links: otherwise the permissions would be set on
    // whatever folder the link leads to.
    if (info.isSymLink())
        return false;
    if (!info.isDir() && !QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

// Each format here needs a row in kFilters, or p_convert answers UnsupportedFormat for it.
const QStringList& AppMacTextUtilConverter::inputFormats()
{
    static const QStringList formats{QStringLiteral("odt"),  QStringLiteral("txt"), QStringLiteral("rtf"),
                                     QStringLiteral("rtfd"), QStringLiteral("html"), QStringLiteral("doc"),
                                     QStringLiteral("docx")};
    return formats;
}

const QStringList& AppMacTextUtilConverter::outputFormats()
{
    return inputFormats();
}

QString AppMacTextUtilConverter::profileFolder()
{
    {
        QMutexLocker locker(&gProfileLock);
        if (!gProfileOverride.isEmpty())
            return gProfileOverride;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
           + QStringLiteral("/folvane/office-profile");
}

void AppMacTextUtilConverter::testOnlySetProfileFolder(const QString& folder)
{
    QMutexLocker locker(&gProfileLock);
    gProfileOverride = folder;
}

QString AppMacTextUtilConverter::p_missingToolReason() const
{
    if (!ToolRunner::toolPath(toolName()).isEmpty())
        return {};
    return QStringLiteral("Converting text documents needs LibreOffice's soffice (Debian package libreoffice-writer-nogui)");
}

FolderItem AppMacTextUtilConverter::p_convert(const FolderItem& source, const QString& outFormat,
                                              const FolderItem& outputFolder)
{
    const Filter* input = filterFor(formatToConvert());
    const Filter* output = filterFor(outFormat);
    if (!input || !output) {
        setError(Status::UnsupportedFormat);
        return {};
    }
    // Compares the row's own spelling, so "RTFD" from the caller counts as well.
    const bool rtfdIn = QLatin1String(input->format) == QLatin1String("rtfd");
    const bool rtfdOut = QLatin1String(output->format) == QLatin1String("rtfd");
    const QString name = outputName(source.name(), formatToConvert(), outFormat, NameRule::ReplaceOrAppend);

    const auto work = p_workFolder(outputFolder);
    if (!work)
        return p_failed(Status::ConversionFailed, QStringLiteral("No working folder in %1").arg(outputFolder.path()));
    const QDir folder(work->path());
    // Two folders keep source and result apart when both have one extension: html to html reads
    // "in/source.html" and writes "out/source.html".
    folder.mkpath(QStringLiteral("in"));
    folder.mkpath(QStringLiteral("out"));
    const QString original = rtfdIn ? rtfdText(source.path()) : source.path();
    // The extension comes from the table, not the file: "page.htm" as html becomes
    // "in/source.html", and an RTFD's text "in/source.rtf".
    const QString copy = folder.filePath(QStringLiteral("in/source.") + QLatin1String(input->extension));
    if (original.isEmpty() || !QFile::copy(original, copy))
        return p_failed(Status::NoInputFile, QStringLiteral("%1 could not be read.").arg(source.path()));

    const QString profile = profileFolder();
    if (!makePrivateFolder(profile))
        return p_failed(Status::ConversionFailed, QStringLiteral("The folder %1 could not be made private.").arg(profile));

    ToolRequest request;
    request.tool = toolName();
    // The profile must be given as a URL; full encoding turns a space in its path into "%20".
    request.arguments = {QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                         QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded)};
    // Only html and txt name an import filter; for txt it also fixes the encoding as UTF-8.
    if (input->importBy)
        request.arguments << QStringLiteral("--infilter=") + QLatin1String(input->importBy);
    request.arguments << QStringLiteral("--convert-to") << QLatin1String(output->exportTo) << QStringLiteral("--outdir")
                      << folder.filePath(QStringLiteral("out")) << copy;
    request.workingFolder = work->path();
    request.timeoutMs = kTimeoutMs;
    ToolResult result;
    {
        QMutexLocker oneAtATime(&gRunLock);
        // Asked after the lock is gained, since the wait may span other conversions; a stop that
        // came meanwhile then starts no soffice.
        if (stopRequested())
            return p_toolFailed(ToolResult{ToolStatus::Cancelled});
        result = p_runTool(request);
    }
    if (!result.succeeded())
        return p_toolFailed(result);

    QString produced = folder.filePath(QStringLiteral("out/source.") + QLatin1String(output->extension));
    if (rtfdOut) {
        // The package: a folder holding the document as "TXT.rtf".
        const QString package = folder.filePath(QStringLiteral("package.rtfd"));
        // The package is completed inside the work folder before delivery. Checking the file first
        // keeps a run that wrote nothing from yielding an empty package.
        if (!QFileInfo(produced).isFile() || !folder.mkpath(QStringLiteral("package.rtfd"))
            || !QDir().rename(produced, QDir(package).filePath(kRtfdText)))
            return p_toolFailed(result);
        produced = package;
    }
    const FolderItem delivered = p_deliver(produced, outputFolder, name,
                                           rtfdOut ? OutputKind::RtfdPackage : OutputKind::AnyFile);
    // A run that exited 0 but left no file ends here, so p_toolFailed also receives results that
    // count as succeeded.
    if (delivered.isNull())
        return p_toolFailed(result);
    return delivered;
}
