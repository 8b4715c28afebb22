#pragma once
// Helpers of the conversion tests: fake tools (shell scripts named through
// ToolRunner's seam, removed with the scope), the real tools that make the
// test books at test time, and waiting for a worker through the event loop.

#include "services/conversion/AppBookConverter.h"
#include "core/ToolRunner.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

// A fake of tool for the life of the scope: a /bin/sh script with body.
class ScopedFakeTool {
public:
    ScopedFakeTool(const QString& tool, const QString& folder, const QByteArray& body) : mTool(tool)
    {
        mPath = writeFile(folder + QStringLiteral("/fake-") + tool, QByteArrayLiteral("#!/bin/sh\n") + body);
        QFile::setPermissions(mPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ToolRunner::testOnlySetToolPath(tool, mPath);
    }
    ~ScopedFakeTool() { ToolRunner::testOnlySetToolPath(mTool, QString()); }
    ScopedFakeTool(const ScopedFakeTool&) = delete;
    ScopedFakeTool& operator=(const ScopedFakeTool&) = delete;

private:
    QString mTool;
    QString mPath;
};

// Shell lines of a fake soffice: the values of --outdir and --convert-to and
// the last argument (the source) in $out, $conv and $src; the source's
// name without its extension in $base and the extension to write in $ext.
inline QByteArray fakeOfficeArguments()
{
    return QByteArrayLiteral(
        "out=''; conv=''; src=''\n"
        "while [ $# -gt 0 ]; do\n"
        "  case \"$1\" in --outdir) out=\"$2\"; shift;; --convert-to) conv=\"$2\"; shift;; esac\n"
        "  src=\"$1\"; shift\n"
        "done\n"
        "ext=\"${conv%%:*}\"; base=$(basename \"$src\"); base=\"${base%.*}\"\n");
}

// A fake ebook-convert: logs the file its first argument names (links
// followed) and writes a minimal AZW3 header to its second.
inline QByteArray fakeKindleWriterBody(const QString& log)
{
    return "readlink -f \"$1\" >> '" + log.toUtf8() + "'\n"
           "head -c 60 /dev/zero > \"$2\"; printf BOOKMOBI >> \"$2\"; printf 'rest' >> \"$2\"\n";
}

// Runs a real tool to make a test book; fails the test when it does not succeed.
inline bool runFixtureTool(const QString& tool, const QStringList& arguments, const QString& folder = QString())
{
    ToolRequest request;
    request.tool = tool;
    request.arguments = arguments;
    request.workingFolder = folder;
    request.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    request.timeoutMs = 10 * 60 * 1000;
    const ToolResult result = ToolRunner().run(request);
    EXPECT_TRUE(result.succeeded()) << tool.toStdString() << ": " << result.errorText.toStdString()
                                    << result.standardError.right(2000).toStdString();
    return result.succeeded();
}

// Whether tool is installed (the tests of real conversions need it).
inline bool toolInstalled(const QString& tool)
{
    return !ToolRunner::toolPath(tool).isEmpty();
}
