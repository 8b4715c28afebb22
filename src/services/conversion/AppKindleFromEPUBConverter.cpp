/*
 * Converts one book by running ebook-convert in a private work folder. p_convert settles the
 * delivered name first, links the source in, runs the tool on fixed names and passes its output to
 * p_deliver. A step that fails ends the conversion at once with its own report.
 */
#include "services/conversion/AppKindleFromEPUBConverter.h"

#include <QDir>
#include <QFile>

const QStringList& AppKindleFromEPUBConverter::inputFormats()
{
    static const QStringList formats{QStringLiteral("epub"), QStringLiteral("html")};
    return formats;
}

const QStringList& AppKindleFromEPUBConverter::outputFormats()
{
    static const QStringList formats{QStringLiteral("azw3"), QStringLiteral("azw"), QStringLiteral("mobi")};
    return formats;
}

// An empty answer means the tool was found; otherwise the text tells the user what to install.
QString AppKindleFromEPUBConverter::p_missingToolReason() const
{
    if (!ToolRunner::toolPath(toolName()).isEmpty())
        return {};
    return QStringLiteral("Converting to Kindle needs calibre's ebook-convert (Debian package calibre)");
}

// The target format is left unnamed because it changes nothing: "mobi" or "azw" asked for still
// runs the tool towards "book.azw3".
FolderItem AppKindleFromEPUBConverter::p_convert(const FolderItem& source, const QString&, const FolderItem& outputFolder)
{
    const QString name = outputName(source.name(), formatToConvert(), QStringLiteral("azw3"), NameRule::ReplaceOrKeep);
    const auto work = p_workFolder(outputFolder);
    if (!work)
        return p_failed(Status::ConversionFailed, QStringLiteral("No working folder in %1").arg(outputFolder.path()));
    // The tool picks its reader by the input's extension and its writer by
    // the output's; private names (a link to the source) keep both right
    // whatever the book is called.
    const QString input = QDir(work->path()).filePath(QStringLiteral("book.") + formatToConvert().toLower());
    const QString written = QDir(work->path()).filePath(QStringLiteral("book.azw3"));
    // A link spares copying the whole book, so the source must stay in place until the tool ends.
    if (!QFile::link(source.path(), input))
        return p_failed(Status::ConversionFailed, QStringLiteral("No link to %1 in %2").arg(source.path(), work->path()));
    ToolRequest request;
    request.tool = toolName();
    request.arguments = {input, written};
    // Qt's offscreen platform lets the tool start where there is no display.
    request.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    request.workingFolder = work->path();
    request.timeoutMs = kTimeoutMs;
    const ToolResult result = p_runTool(request);
    if (!result.succeeded())
        return p_toolFailed(result);
    // Exit 0 alone is not success: a null item here is reported as a tool failure too.
    const FolderItem delivered = p_deliver(written, outputFolder, name, OutputKind::Azw3);
    if (delivered.isNull())
        return p_toolFailed(result);
    return delivered;
}
