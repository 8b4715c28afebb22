/*
 * Pairs books with converters, then works through the pairs on the worker thread and passes each
 * result to the owner's handler. setConversionList() fills the queue while the thread is idle and
 * runConversions() empties it from the end, so after an early end the list holds the pairs not yet
 * begun. Results are made in a temporary folder first; copyUnderFreeName() then brings them to the
 * destination, if one is set.
 */
#include "services/conversion/AppBookConversionThread.h"

#include "core/ErrorReport.h"
#include "core/FileUtilities.h"
#include "core/TemporaryFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

void AppBookConversionThread::setConversionList(const QString& outFormat, const QList<AppBookRef>& books)
{
    if (isRunning() || outFormat.isEmpty())
        return;
    mListOfBooksAndConverters.clear();
    mOutFormat = outFormat;
    for (const AppBookRef& book : books) {
        if (!book || book->hasFormat(outFormat))
            continue;
        const AppBook::FormatList formats = book->availableFormats();
        if (formats.isEmpty())
            continue;
        // The first format alone decides: a book that lists PDF before EPUB is looked up as PDF,
        // even if its EPUB could be converted.
        if (AppBookConverterRef converter = AppBookConverter::bestSuitedConverter(formats.first()->format(), outFormat))
            mListOfBooksAndConverters.append({book, std::move(converter)});
    }
}

void AppBookConversionThread::setDestination(const FolderItem& folder)
{
    if (folder.isNull() || folder.isFolder())
        mDestination = folder;
}

FolderItem AppBookConversionThread::copyUnderFreeName(const FolderItem& file, const FolderItem& folder)
{
    const FolderItem target = ZNTCoreLib::zntFileAutoRename(folder.child(file.name()));
    if (target.isNull())
        return {};
    // QFile::copy() refuses to overwrite, so a file that takes the free name in the meantime makes
    // the copy fail and is not lost.
    if (!file.isFolder())
        return QFile::copy(file.path(), target.path()) ? target : FolderItem();
    // A package: its files, folder by folder.
    const QDir from(file.path());
    if (!QDir().mkpath(target.path()))
        return {};
    // The folders are listed as well as the files, so empty ones are recreated too.
    QDirIterator walk(file.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QFileInfo item(walk.next());
        // Rebuilds the inner path below the target: a.rtfd/img/x.png lands in img/x.png of the new
        // package.
        const QString to = QDir(target.path()).filePath(from.relativeFilePath(item.filePath()));
        if (item.isDir() ? !QDir().mkpath(to) : !QFile::copy(item.filePath(), to)) {
            // One failed item undoes the whole copy, so that no partial package stays in the
            // destination.
            ZNTCoreLib::recursiveDelete(target);
            return {};
        }
    }
    return target;
}

qint64 AppBookConversionThread::removeLeftoverFolders()
{
    return TemporaryFolders::removeLeftovers(kFolderPrefix);
}

void AppBookConversionThread::runConversions()
{
    // Declared outside the loop, so one folder serves all the books and its destructor removes it
    // on each return below.
    QTemporaryDir outputs(TemporaryFolders::folderTemplate(kFolderPrefix));
    if (!outputs.isValid())
        return;
    const FolderItem outputFolder(outputs.path());
    while (!mListOfBooksAndConverters.isEmpty()) {
        checkStop();
        const auto [book, converter] = mListOfBooksAndConverters.takeLast();
        updateUI(Converting{book->label()});
        // The lambda captures this thread, while the converter is held by shared pointer and could
        // outlive it; that is why the check is cleared right after the conversion.
        converter->setStopCheck([this] { return stopRequested(); });
        const FolderItem converted = converter->convert(book, mOutFormat, outputFolder);
        converter->setStopCheck(nullptr);
        // Comes before the null test, so that a stop is not taken for an ordinary failure of the
        // book.
        checkStop();
        if (converted.isNull()) {
            const qint64 status = converter->error();
            if (status == statusNumber(AppBookConverter::Status::UnsupportedFormat)
                || status == statusNumber(AppBookConverter::Status::ToolMissing))
                return;
            // Other failures concern this book alone, so the next one is still tried.
            continue;
        }
        FolderItem result = converted;
        if (!mDestination.isNull()) {
            result = copyUnderFreeName(converted, mDestination);
            if (result.isNull()) {
                reportError(ErrorReport{statusNumber(AppBookConverter::Status::ConversionFailed),
                                        QStringLiteral("“%1” could not be copied into %2.")
                                            .arg(converted.name(), mDestination.path()),
                                        QStringLiteral("AppBookConversionThread")});
                continue;
            }
        }
        if (resultHandler)
            resultHandler(book, result);
    }
}
