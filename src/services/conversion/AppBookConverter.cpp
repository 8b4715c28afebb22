/*
 * Picks a converter for a pair of formats, finds the book's input file and supplies the steps that
 * converters share. convert() does the checks and then hands over to p_convert(), which makes
 * nothing in this base class. The helpers cover the rest of a conversion: a working folder, the
 * tool's run, the check and delivery of its product, and the report of a failure. A null
 * FolderItem means that no file was made; several of the refusals also set a status, which the
 * conversion thread reads to decide whether to go on.
 */
#include "services/conversion/AppBookConverter.h"

#include "services/conversion/AppEPUBFromKindleConverter.h"
#include "services/conversion/AppKindleFromEPUBConverter.h"
#include "services/conversion/AppMacTextUtilConverter.h"
#include "base/ZNTBundledApp.h"
#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "library/AppDatabase.h"
#include "model/book/AppModelEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool inList(const QStringList& list, const QString& format)
{
    // Whole entries are compared without regard to case, so "EPUB" finds "epub".
    return list.contains(format, Qt::CaseInsensitive);
}

// A path of the conversion's own working folders (temporary, named by the
// run) says nothing to the person: only its file's name is kept.
QString withoutWorkingPaths(QString text)
{
    // Escaped because a folder's path may hold characters, such as a dot or a plus, that have a
    // meaning in a pattern.
    const QString temporary = QRegularExpression::escape(QDir::tempPath());
    // Matches a path that begins with the temporary folder, or one with a part named by the prefix
    // p_workFolder() uses; either runs on to the next white space or quote. Being static, the
    // pattern takes in the temporary path at the first call only.
    static const QRegularExpression kWorking(QStringLiteral("(?:%1|[^\\s'\"]*/\\.converting-)[^\\s'\"]*").arg(temporary));
    QString out;
    qsizetype at = 0;
    for (auto it = kWorking.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(at, match.capturedStart() - at);
        // Keeps what follows the last slash: with /tmp as the temporary folder,
        // "/tmp/x/.converting-Ab12/book.epub" becomes "book.epub".
        out += match.captured().section(u'/', -1);
        at = match.capturedEnd();
    }
    return out + QStringView(text).mid(at);
}

// The last few lines of a tool's words, for the failure alert. A program
// that died on an error of its own (a Python traceback) is told by that
// error's words alone, not by its call stack.
QString lastLines(const ToolResult& result)
{
    // Standard output counts only when standard error is empty, so the two are not mixed.
    const QByteArray both = result.standardError.isEmpty() ? result.standardOutput : result.standardError;
    QStringList lines = QString::fromUtf8(both).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    // SkipEmptyParts lets lines of blanks through. Trimming empties them and this drops them, so
    // they do not use up the lines kept below.
    lines.removeAll(QString());
    const qsizetype traceback = lines.indexOf(QStringLiteral("Traceback (most recent call last):"));
    if (traceback >= 0 && traceback + 1 < lines.size()) {
        // Removes the leading error name: "ValueError: bad header" is told as "bad header". A last
        // line of just "AssertionError:" leaves nothing, which is the case for the wording without
        // a reason.
        static const QRegularExpression kErrorName(QStringLiteral("^[A-Za-z_][\\w.]*:\\s*"));
        QString error = lines.last();
        error.remove(kErrorName);
        // What the tool printed before the traceback is its own message, so it goes first and in
        // full.
        QString said = lines.mid(0, traceback).join(u'\n');
        const QString words = error.isEmpty()
                                  ? QStringLiteral("The converter stopped on an error of its own.")
                                  : QStringLiteral("The converter stopped on an error of its own: %1").arg(error);
        return withoutWorkingPaths(said.isEmpty() ? words : said + u'\n' + words);
    }
    constexpr qsizetype kKept = 6;
    // Of ten lines, mid(4) keeps the fifth to the tenth.
    if (lines.size() > kKept)
        lines = lines.mid(lines.size() - kKept);
    QString text = lines.join(u'\n');
    if (text.isEmpty())
        text = result.errorText;
    return withoutWorkingPaths(text);
}

} // namespace

bool AppBookConverter::isValid() const
{
    // An empty reason stands for a tool that is present; convert() reads it the same way.
    return !mBookInFormat.isEmpty() && p_missingToolReason().isEmpty();
}

bool AppBookConverter::setFormatToConvert(const QString& format)
{
    // A refused format leaves the earlier input format in place, so only the status changes.
    if (!p_canHandleFormat(format, true)) {
        setError(Status::UnsupportedFormat);
        return false;
    }
    mBookInFormat = format;
    return true;
}

bool AppBookConverter::p_canHandleFormat(const QString& format, bool asInput) const
{
    return inList(asInput ? acceptedInFormats() : availableOutFormats(), format);
}

FolderItem AppBookConverter::p_convert(const FolderItem&, const QString&, const FolderItem&)
{
    return {};
}

FolderItem AppBookConverter::p_fileOfFormat(const DBResourceFormatRef& format, const FolderItem& libraryRoot)
{
    if (!format)
        return {};
    // With a library root the path is worked out below that root; without one the record's own
    // location is used, and a record that has none gives null.
    if (!libraryRoot.isNull())
        return AppBook::fileForFormat(format, libraryRoot);
    const auto location = format->location();
    return location ? location->file() : FolderItem();
}

FolderItem AppBookConverter::convert(const AppBookRef& book, const QString& outFormat, const FolderItem& outputFolder)
{
    // These refusals leave the status untouched, so a null result from here says nothing new
    // through error().
    if (isRunning() || !book || mBookInFormat.isEmpty())
        return {};
    const QString missing = p_missingToolReason();
    if (!missing.isEmpty()) {
        setError(Status::ToolMissing);
        // The reason is shown once for each converter object, but the status is set every time,
        // because runConversions() ends its run on it.
        if (!mMissingReported) {
            mMissingReported = true;
            errorLocalizedDisplay(missing);
        }
        return {};
    }
    if (!p_canHandleFormat(outFormat, false)) {
        setError(Status::UnsupportedFormat);
        return {};
    }
    if (outputFolder.isNull() || !outputFolder.isFolder())
        return {};

    // A book of a library database finds its files below that library's folder.
    FolderItem libraryRoot;
    // With any other owner the root stays null. Files are then found by each record's own
    // location, and no search is made for an output that exists already.
    if (const DBResourceRef record = book->resource()) {
        if (const auto library = std::dynamic_pointer_cast<AppDatabase>(record->owner()))
            libraryRoot = library->rootFolder();
    }
    const InputSearch search = inputFileAmong(book->availableFormats(), mBookInFormat, outFormat, libraryRoot);
    if (search.outputInLibrary)
        return {}; // the library holds the output already
    const std::optional<FolderItem>& candidate = search.candidate;
    // Three cases meet here: no record in the input format, a record that gives no path, and a
    // path with no file behind it.
    if (!candidate || candidate->isNull() || !candidate->exists()) {
        // Said for the book, by its file, rather than as a conversion that
        // gave nothing.
        const QString format = mBookInFormat.toUpper();
        const QString title = book->label();
        QString name;                                // the file its record names (the later one decides)
        for (const DBResourceFormatRef& record : book->availableFormats())
            if (record && sameFormat(record->format(), mBookInFormat) && record->location())
                name = record->location()->toString(QStringConverter::Utf8).section(u'/', -1);
        // A record without a location leaves the name empty too, so it is worded like a book that
        // has no such file.
        const QString why = name.isEmpty()
                                ? QStringLiteral("The book has no %1 file.").arg(format)
                                : QStringLiteral("Its %1 file “%2” is missing: it was moved or deleted.").arg(format, name);
        // This status is not one of the two that end a run, so runConversions() goes on to the
        // next book.
        setError(Status::NoInputFile);
        reportError(ErrorReport{statusNumber(Status::NoInputFile), QStringLiteral("“%1” could not be converted.").arg(title), classname(),
                                why});
        return {};
    }
    // p_convert() can rely on an input that existed a moment ago, a target format from the list of
    // outputs and an output folder that is a folder.
    return p_convert(*candidate, outFormat, outputFolder);
}

AppBookConverter::InputSearch AppBookConverter::inputFileAmong(const AppBook::FormatList& formats,
                                                              const QString& inFormat, const QString& outFormat,
                                                              const FolderItem& libraryRoot)
{
    InputSearch search;
    // The input test comes first, so when both formats are the same a record counts as input and
    // the output branch is not reached. An output record whose file is gone does not hold back the
    // conversion.
    for (const DBResourceFormatRef& format : formats) {
        if (!format)
            continue;
        if (sameFormat(format->format(), inFormat)) {
            search.candidate = p_fileOfFormat(format, libraryRoot); // a later record replaces an earlier one
        } else if (sameFormat(format->format(), outFormat) && !libraryRoot.isNull()) {
            const FolderItem existing = AppBook::fileForFormat(format, libraryRoot);
            if (!existing.isNull() && existing.exists()) {
                search.outputInLibrary = true;
                // The candidate may still be unset at this point, which does no harm because
                // convert() looks at outputInLibrary first.
                break;
            }
        }
    }
    return search;
}

AppBookConverterRef AppBookConverter::bestSuitedConverter(const QString& inFormat, const QString& outFormat)
{
    // The target is looked at before the input, and each target has one possible converter: epub
    // to azw3 gives the Kindle one, while txt to azw3 gives null, as the text converter is not
    // tried for Kindle targets. Callers must expect null.
    AppBookConverterRef converter;
    if (sameFormat(outFormat, QLatin1String("azw")) || sameFormat(outFormat, QLatin1String("azw3"))) {
        if (sameFormat(inFormat, QLatin1String("epub")))
            converter = std::make_shared<AppKindleFromEPUBConverter>(inFormat);
    } else if (!sameFormat(outFormat, QLatin1String("epub"))) {
        if (inList(AppMacTextUtilConverter::inputFormats(), inFormat)
            && inList(AppMacTextUtilConverter::outputFormats(), outFormat))
            converter = std::make_shared<AppMacTextUtilConverter>(inFormat);
    } else if (inList(AppEPUBFromKindleConverter::inputFormats(), inFormat)) {
        converter = std::make_shared<AppEPUBFromKindleConverter>(inFormat);
    }
    return converter;
}

QString AppBookConverter::outputName(const QString& sourceName, const QString& inFormat, const QString& outExtension,
                                     NameRule rule)
{
    // Without a dot the whole name counts as the last part and the stem is empty. A file named
    // just "azw3", with azw3 as input format, therefore becomes "epub" under ReplaceOrAppend but
    // keeps its name under ReplaceOrKeep.
    const qsizetype dot = sourceName.lastIndexOf(u'.');
    const QString last = dot < 0 ? sourceName : sourceName.mid(dot + 1);
    const QString stem = dot < 0 ? QString() : sourceName.left(dot);
    // For "notes.old" with input azw3 and extension epub, the rules give "notes.epub", "notes.old"
    // and "notes.old.epub" in this order. For "a.b.azw3" all three give "a.b.epub", since only the
    // last extension is cut.
    switch (rule) {
    case NameRule::DropLastExtension:
        return (dot < 0 ? sourceName : stem) + u'.' + outExtension;
    case NameRule::ReplaceOrKeep:
        return dot >= 0 && sameFormat(last, inFormat) ? stem + u'.' + outExtension : sourceName;
    case NameRule::ReplaceOrAppend:
        if (sameFormat(last, inFormat))
            return (dot < 0 ? QString() : stem + u'.') + outExtension;
        return sourceName + u'.' + outExtension;
    }
    return sourceName;
}

bool AppBookConverter::isFreshOutputOfKind(const QString& path, OutputKind kind)
{
    // QFileInfo follows symbolic links when asked for a file or folder, so links are refused by a
    // test of their own.
    const QFileInfo info(path);
    if (kind == OutputKind::RtfdPackage) {
        // An RTFD document is a folder with its text in TXT.rtf, so that file must be there and
        // hold something.
        const QFileInfo text(QDir(path).filePath(QStringLiteral("TXT.rtf")));
        return info.isDir() && !info.isSymLink() && text.isFile() && text.size() > 0;
    }
    if (!info.isFile() || info.isSymLink() || info.size() == 0)
        return false;
    if (kind == OutputKind::AnyFile)
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // 68 bytes reach the end of the eight that name a Kindle file at offset 60. The EPUB test
    // needs 38: the entry name starts at 30 and is eight long.
    const QByteArray head = file.read(68);
    if (kind == OutputKind::Azw3)
        return head.size() >= 68 && head.mid(60, 8) == "BOOKMOBI";
    // Zip local header: signature, then the method at 8, the name's length
    // at 26 and the name at 30.
    const auto u16 = [&](int at) { return quint8(head.at(at)) | (quint16(quint8(head.at(at + 1))) << 8); };
    // The size is tested first because u16() reads by index without a check of its own. Method 0
    // means stored, so an archive passes only if its first entry is an uncompressed "mimetype".
    return head.size() >= 38 && head.startsWith("PK\x03\x04") && u16(8) == 0 && u16(26) == 8
           && head.mid(30, 8) == "mimetype";
}

ToolResult AppBookConverter::p_runTool(ToolRequest request) const
{
    // The request is a copy, so the caller's own stays as it was. A stop check already in it is
    // replaced, whereas a TMPDIR already chosen is kept.
    request.stopCheck = [this] { return stopRequested(); };
    // The tool's own temporary files go in the conversion's working folder:
    // a run that was killed leaves them there, where the next start's
    // removal of its folder takes them too.
    if (!request.workingFolder.isEmpty() && !request.environment.contains(QStringLiteral("TMPDIR")))
        request.environment.insert(QStringLiteral("TMPDIR"), request.workingFolder);
    return ToolRunner().run(request);
}

FolderItem AppBookConverter::p_failed(Status status, const QString& explanation)
{
    return p_failed(statusNumber(status), explanation);
}

FolderItem AppBookConverter::p_failed(qint64 code, const QString& explanation)
{
    // One number carries two kinds of cause: the Status values and the exit codes that
    // p_toolFailed() passes on.
    libraryError = code;
    // The cause in words; the number only among the details.
    QString cause;
    switch (code) {
    case statusNumber(Status::NoOutput): cause = environmentText("The converter ended without making the book."); break;
    case statusNumber(Status::ToolStopped): cause = environmentText("The converter took too long, crashed or was stopped."); break;
    case statusNumber(Status::ToolMissing): cause = environmentText("The converter is not installed."); break;
    default:
        // For other codes the explanation speaks for itself, and this wording fills in only when
        // there is none.
        if (explanation.isEmpty())
            cause = environmentText("The converter failed and gave no reason.");
        break;
    }
    ErrorReport report{code, environmentText("The book could not be converted."), classname(),
                       cause.isEmpty() ? explanation
                                       : explanation.isEmpty() ? cause : cause + u'\n' + explanation};
    // The two kinds are told apart by value: a code above zero and below NoInputFile is worded as
    // an exit status, any other as a status code.
    report.details = ZNTApplicationLib::ZNTBundledApp::replacePlaceholders(
        code > 0 && code < statusNumber(Status::NoInputFile) ? environmentText("The converter's exit status: ^0") : environmentText("Status code: ^0"),
        {QString::number(code)});
    reportError(report);
    return {};
}

FolderItem AppBookConverter::p_toolFailed(const ToolResult& result)
{
    // A cancelled result without the thread's stop request falls through and is reported like any
    // other failure.
    if (result.status == ToolStatus::Cancelled && stopRequested()) {
        setError(Status::ToolStopped); // the worker's own stop: its Killed report says it all
        return {};
    }
    // The default for statuses not named below. An exit code of 3 is passed on as 3, while a tool
    // that exited with 0 but still failed to satisfy its converter is told as NoOutput.
    qint64 code = statusNumber(Status::ToolStopped);
    if (result.status == ToolStatus::Exited)
        code = result.exitCode != 0 ? result.exitCode : statusNumber(Status::NoOutput);
    else if (result.status == ToolStatus::NotFound || result.status == ToolStatus::NotStarted)
        code = statusNumber(Status::ToolMissing);
    return p_failed(code, lastLines(result));
}

FolderItem AppBookConverter::p_deliver(const QString& produced, const FolderItem& outputFolder, const QString& name,
                                       OutputKind kind)
{
    // Tested before anything is removed, so an earlier file of that name is given up only for a
    // product that passed the check.
    if (!isFreshOutputOfKind(produced, kind) || outputFolder.isNull())
        return {};
    const FolderItem target = outputFolder.child(name);
    if (target.isNull())
        return {};
    // A link to a folder must go as a link, so recursiveDelete() is kept for real folders. The
    // second branch asks for links separately because exists() is false for one whose target is
    // gone.
    if (QFileInfo(target.path()).isDir() && !QFileInfo(target.path()).isSymLink())
        ZNTCoreLib::recursiveDelete(target);
    else if (QFileInfo::exists(target.path()) || QFileInfo(target.path()).isSymLink())
        QFile::remove(target.path());
    // QDir::rename() fails when the new name is taken, hence the removal above. If the move fails
    // for a package there is no fallback, since QFile::copy() handles single files.
    if (QDir().rename(produced, target.path()))
        return target;
    // Another file system (a reader's own unpack folder): a copy of a file.
    if (kind == OutputKind::RtfdPackage || !QFile::copy(produced, target.path()))
        return {};
    return target;
}

std::unique_ptr<QTemporaryDir> AppBookConverter::p_workFolder(const FolderItem& outputFolder)
{
    // Lying inside the output folder, it shares that folder's file system, which lets p_deliver()
    // rename the product instead of copying it. QTemporaryDir deletes its contents when destroyed,
    // so the caller must hold the pointer until the product is delivered.
    auto folder = std::make_unique<QTemporaryDir>(QDir(outputFolder.path()).filePath(QStringLiteral(".converting-XXXXXX")));
    // Null stands for a folder that could not be made, so the caller has one test to do.
    if (!folder->isValid())
        return nullptr;
    return folder;
}
