#pragma once
// AppBookConverter: the base of the converters, which turn a library
// book's file of one format (the input format, formatToConvert) into a new
// file of another format. The base checks format names against the
// subclass's lists, finds the book's file of the input format, declines when
// the library already holds a file of the output format, and hands the file
// to the subclass's conversion step (p_convert). bestSuitedConverter()
// chooses the converter for a pair of formats:
//
//   output          input                         converter
//   azw, azw3       epub                          AppKindleFromEPUBConverter
//   anything else   odt txt rtf rtfd html doc docx AppMacTextUtilConverter
//     but epub      (and the output among them)
//   epub            azw3, azw, mobi               AppEPUBFromKindleConverter
//
// Format names are file extensions; every comparison ignores letter case,
// and a converter keeps the input format as its caller spelled it.
//
// Where results go: each conversion works in a private temporary folder of
// its own and moves its result into the output folder its caller gives (the
// caller owns that folder and removes it). Nothing is written beside the
// source or at a fixed name. A result counts only when it was made by this
// run and is of the right kind (isFreshOutputOfKind); a file already in the
// output folder never does, and a result replaces a file of its name there.
//
// Status codes (Status, error(); 0 when fine, never reset by the converter):
//   NoInputFile        the book has no existing file of the input format
//   UnsupportedFormat  a format outside the converter's lists was asked
//                      for: convert() gives none, and a converter made
//                      with a refused input format is not valid
//   ToolMissing        the outside program is not installed (reported
//                      once per converter, with the package to install)
//   NoOutput           the tool ended well but left no proper output
//   ToolStopped        the tool timed out, crashed or was stopped
//   ConversionFailed   an in-process conversion failed
//   1..255             the exit status of a tool that failed (below NoInputFile)
// Failures other than a stop are reported through the error-report service
// (errorLocalizedDisplay), which queues them to the event loop: no alert is
// opened from the worker.
//
// Threads: convert() blocks its caller while tools run, so it belongs on a
// worker (the conversion thread); one thread at a time per converter. The
// format lists and bestSuitedConverter() may be used from any thread.

#include "core/FolderItem.h"
#include "core/ToolRunner.h"
#include "core/ZNTObject.h"
#include "model/book/AppBook.h"

#include <QString>
#include <QTemporaryDir>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class AppBookConverter : public ZNTCoreLib::ZNTObject {
public:
    enum class Status : qint64 {
        NoInputFile = 1000,
        UnsupportedFormat = 1001,
        ToolMissing = 1002,
        NoOutput = 1003,
        ToolStopped = 1004,
        ConversionFailed = 1005,
    };

    // The kinds of output a result is checked against.
    enum class OutputKind { AnyFile, Epub, Azw3, RtfdPackage };

    ~AppBookConverter() override = default;

    QString classname() const override { return QStringLiteral("AppBookConverter"); }
    // An input format is set and the converter's own conditions hold (its
    // tool is installed).
    bool isValid() const override;

    QString formatToConvert() const { return mBookInFormat; }
    // Stores the format when the converter takes it as input; otherwise the
    // old value stays, the status becomes UnsupportedFormat and the answer
    // is false.
    bool setFormatToConvert(const QString& format);

    virtual QStringList acceptedInFormats() const { return {}; }
    virtual QStringList availableOutFormats() const { return {}; }
    virtual bool isRunning() const { return false; }

    // The book's file of the input format converted to outFormat, placed in
    // outputFolder (an existing folder the caller owns); none on failure,
    // with the status set as above. None without a status for no book, a
    // converter without input format, or a book whose library already holds
    // an existing file of the output format (then no tool runs).
    FolderItem convert(const AppBookRef& book, const QString& outFormat, const FolderItem& outputFolder);

    // The walk of convert() over a book's format records (main first): the
    // file of the last record of the input format (none when it has no
    // file), and whether a record of the output format has an existing file
    // in the library (libraryRoot: the owning library's folder, or none).
    struct InputSearch {
        std::optional<FolderItem> candidate; // no record of the input format: none at all
        bool outputInLibrary = false;
    };
    static InputSearch inputFileAmong(const AppBook::FormatList& formats, const QString& inFormat,
                                      const QString& outFormat, const FolderItem& libraryRoot);

    // Asked while a tool runs; true stops it (the worker passes its stop flag).
    void setStopCheck(std::function<bool()> stopCheck) { mStopCheck = std::move(stopCheck); }
    bool stopRequested() const { return mStopCheck && mStopCheck(); }

    // The converter for the pair, made with the input format as spelled, or
    // none when no converter makes outFormat from inFormat.
    static std::shared_ptr<AppBookConverter> bestSuitedConverter(const QString& inFormat, const QString& outFormat);

    // How a result is named after its source.
    enum class NameRule {
        ReplaceOrKeep,     // the last extension replaced when it is the input format, else the name kept
        ReplaceOrAppend,   // the last extension replaced when it is the input format, else one added
        DropLastExtension, // the last extension (if any) dropped, the new one added
    };
    static QString outputName(const QString& sourceName, const QString& inFormat, const QString& outExtension,
                              NameRule rule);

    // Whether file (a folder for RtfdPackage) is a non-empty output of the kind:
    // AZW3 holds "BOOKMOBI" at offset 60; an EPUB's first zip entry is
    // "mimetype", stored; an RTFD package holds a non-empty "TXT.rtf".
    static bool isFreshOutputOfKind(const QString& path, OutputKind kind);

protected:
    AppBookConverter() = default;

    // Whether format is in the input (asInput) or the output list.
    virtual bool p_canHandleFormat(const QString& format, bool asInput) const;
    // The conversion step: source (an existing file, or an RTFD package
    // folder) into outputFolder. The base gives none.
    virtual FolderItem p_convert(const FolderItem& source, const QString& outFormat, const FolderItem& outputFolder);
    // Why the converter cannot work here (a missing tool); empty when it can.
    virtual QString p_missingToolReason() const { return {}; }

    // Runs a tool with the converter's stop check, its temporary files in
    // its working folder when it has one.
    ToolResult p_runTool(ToolRequest request) const;
    // Records and reports a failed run: the status, and (unless the run was
    // stopped by the worker) the failure with the tool's last lines as its
    // explanation. Answers none for the caller to return.
    FolderItem p_toolFailed(const ToolResult& result);
    // Records code and reports "The book could not be converted.": its
    // cause in words (explanation, after the words for our own codes), the
    // code only among the report's details. A number: a tool's exit status,
    // or the code of the part that failed (an extractor's).
    FolderItem p_failed(Status status, const QString& explanation);
    FolderItem p_failed(qint64 code, const QString& explanation);
    // Moves produced (a file or a package folder, checked for kind) into
    // outputFolder as name, replacing what is there; none when it is not a
    // fresh output of the kind or cannot be moved.
    static FolderItem p_deliver(const QString& produced, const FolderItem& outputFolder, const QString& name,
                                OutputKind kind);

    // The library folder's file of format, or the record's own location.
    static FolderItem p_fileOfFormat(const DBResourceFormatRef& format, const FolderItem& libraryRoot);
    static bool sameFormat(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }
    // A private working folder inside outputFolder (so that results move by
    // a rename), removed with the object; invalid when it cannot be made.
    static std::unique_ptr<QTemporaryDir> p_workFolder(const FolderItem& outputFolder);

private:
    QString mBookInFormat;
    std::function<bool()> mStopCheck;
    bool mMissingReported = false;
};

using AppBookConverterRef = std::shared_ptr<AppBookConverter>;
