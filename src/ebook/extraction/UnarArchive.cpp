/*
 * Reads an archive in two steps: lsar tells what is in it, then unar writes the chosen entries
 * into a scratch folder. Each public operation resets mStatus and takes a fresh listing, so no
 * index outlives the call it was read for. The listing decides what unar is asked for, while the
 * files found in the scratch folder decide what is handed on. p_readListing and p_unar touch
 * mStatus only when they fail, and count on the caller having set it to 0.
 */
#include "ebook/extraction/UnarArchive.h"

#include "core/ToolRunner.h"
#include "core/ZNTBundledArchiveExtractor.h"
#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/UnpackSink.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// lsar's JSON is about 700 bytes an entry; this holds the entry cap's worth.
constexpr qint64 kListingCap = 160 * 1024 * 1024;

// The plain files unar wrote under folder, by their path relative to it.
// Links and anything else are never read.
QList<QPair<QString, QString>> writtenFiles(const QString& folder)
{
    QList<QPair<QString, QString>> files;
    // Hidden lets dot files through. Without FollowSymlinks the iterator does not descend into a
    // linked folder.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // isFile() follows a link to its target, so a link to a plain file has to be caught by
        // isSymLink().
        if (info.isSymLink() || !info.isFile())
            continue;
        // The 1 is the slash: under "/tmp/x", the file "/tmp/x/a/b.jpg" becomes "a/b.jpg".
        files.append({info.filePath().mid(folder.size() + 1), info.filePath()});
    }
    return files;
}

} // namespace

bool UnarArchive::isAvailable()
{
    return !ToolRunner::toolPath(QStringLiteral("lsar")).isEmpty()
           && !ToolRunner::toolPath(QStringLiteral("unar")).isEmpty();
}

bool UnarArchive::p_readListing(QList<Entry>& entries)
{
    ToolRequest request;
    request.tool = QStringLiteral("lsar");
    request.arguments = {QStringLiteral("-j"), mPath};
    request.timeoutMs = ExtractionLimits::listTimeoutMs();
    request.outputCap = kListingCap;
    ToolRunner runner;
    const ToolResult result = runner.run(request);
    if (!result.succeeded()) {
        mStatus = ExtractionStatus::fromTool(result);
        return false;
    }
    // A cut listing would not parse, and would then look like an archive with no entries, so it is
    // refused before parsing.
    if (result.outputCut) {
        mStatus = ExtractionStatus::kTooManyEntries;
        return false;
    }
    const QJsonArray contents =
        QJsonDocument::fromJson(result.standardOutput).object().value(QLatin1String("lsarContents")).toArray();
    if (contents.size() > ExtractionLimits::maxEntries()) {
        mStatus = ExtractionStatus::kTooManyEntries;
        return false;
    }
    for (const QJsonValue& value : contents) {
        const QJsonObject o = value.toObject();
        Entry e;
        e.name = o.value(QLatin1String("XADFileName")).toString();
        // -1 marks an entry without an index. It is dropped below, since an index is the only way
        // to ask unar for it.
        e.index = o.value(QLatin1String("XADIndex")).toInteger(-1);
        // A missing size counts as 0 and passes the caps on listed sizes; the bytes unar really
        // wrote are measured later.
        e.size = o.value(QLatin1String("XADFileSize")).toInteger(0);
        e.folder = o.value(QLatin1String("XADIsDirectory")).toInteger(0) != 0;
        // The mere presence of one of these keys makes the entry not plain; its value is not
        // looked at.
        e.plain = !o.contains(QLatin1String("XADIsLink")) && !o.contains(QLatin1String("XADIsHardLink"))
                  && !o.contains(QLatin1String("XADIsCharacterDevice"))
                  && !o.contains(QLatin1String("XADIsBlockDevice")) && !o.contains(QLatin1String("XADIsFIFO"));
        if (e.name.isEmpty() || e.index < 0)
            continue;
        entries.append(e);
    }
    return true;
}

// For "/b/x.cbr" and indexes 3 and 7 this runs unar -o <folder> -f -D -q -i /b/x.cbr 3 7. -D keeps
// unar from adding a containing folder, which would shift the relative paths, and -f from asking
// about files already there. An empty list drops -i and unpacks everything, so a caller that chose
// nothing must not get this far.
bool UnarArchive::p_unar(const QString& folder, const QList<qint64>& indexes, int timeoutMs)
{
    ToolRequest request;
    request.tool = QStringLiteral("unar");
    request.arguments = {QStringLiteral("-o"), folder, QStringLiteral("-f"), QStringLiteral("-D"),
                         QStringLiteral("-q")};
    if (!indexes.isEmpty())
        request.arguments.append(QStringLiteral("-i"));
    request.arguments.append(mPath);
    for (qint64 index : indexes)
        request.arguments.append(QString::number(index));
    request.timeoutMs = timeoutMs;
    request.outputCap = 64 * 1024;
    ToolRunner runner;
    const ToolResult result = runner.run(request);
    if (!result.succeeded()) {
        mStatus = ExtractionStatus::fromTool(result);
        return false;
    }
    return true;
}

QStringList UnarArchive::list()
{
    mStatus = 0;
    QList<Entry> entries;
    if (!p_readListing(entries))
        return QStringList();
    QStringList names;
    // Folders are listed as well, though read() does not accept them.
    for (const Entry& e : entries) {
        // As ArchiveFile lists: what could be unpacked, nothing else.
        if (e.plain && ZNTArchiveLib::ZNTBundledArchiveExtractor::isConfinedName(e.name))
            names.append(e.name);
    }
    return names;
}

std::optional<QByteArray> UnarArchive::read(const QString& name)
{
    mStatus = 0;
    QList<Entry> entries;
    if (!p_readListing(entries))
        return std::nullopt;
    const Entry* chosen = nullptr;
    for (const Entry& e : entries) {
        // The first match wins when the archive holds a name twice.
        if (!e.folder && e.plain && e.name.compare(name, Qt::CaseSensitive) == 0) {
            chosen = &e;
            break;
        }
    }
    if (!chosen) {
        mStatus = ExtractionStatus::kNotFound;
        return std::nullopt;
    }
    if (chosen->size > ExtractionLimits::maxEntryBytes()) {
        mStatus = ExtractionStatus::kTooLarge;
        return std::nullopt;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid() || !p_unar(scratch.path(), {chosen->index}, ExtractionLimits::entryTimeoutMs()))
        return std::nullopt;
    const auto files = writtenFiles(scratch.path());
    // One index was asked for, so exactly one plain file must be there. None, as when unar wrote
    // something other than a plain file, or several counts as unreadable.
    if (files.size() != 1) {
        mStatus = ExtractionStatus::kUnreadable;
        return std::nullopt;
    }
    QFile file(files.first().second);
    if (file.size() > ExtractionLimits::maxEntryBytes()) { // the header lied
        mStatus = ExtractionStatus::kTooLarge;
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        mStatus = ExtractionStatus::kUnreadable;
        return std::nullopt;
    }
    return file.readAll();
}

bool UnarArchive::extractTo(UnpackSink& sink, const QString& onlyName)
{
    mStatus = 0;
    QList<Entry> entries;
    if (!p_readListing(entries))
        return false;
    QList<qint64> indexes;
    qint64 total = 0;
    for (const Entry& e : entries) {
        // An empty onlyName takes the whole archive. With a name, every entry of that name is
        // taken, not just the first as in read().
        if (!onlyName.isEmpty() && e.name.compare(onlyName, Qt::CaseSensitive) != 0)
            continue;
        if (!e.plain) {
            sink.skipEntry(); // links and devices are never written
            continue;
        }
        // One entry over the cap fails the whole call, before unar has written anything.
        if (e.size > ExtractionLimits::maxEntryBytes()) {
            mStatus = ExtractionStatus::kTooLarge;
            return false;
        }
        total += e.size;
        indexes.append(e.index);
    }
    if (total > ExtractionLimits::maxUnpackBytes()) {
        mStatus = ExtractionStatus::kTooLarge;
        return false;
    }
    // Must return here, because p_unar reads an empty list as everything. An archive with nothing
    // to write is a success; a name that matched no plain entry is kNotFound.
    if (indexes.isEmpty()) {
        mStatus = onlyName.isEmpty() ? 0 : ExtractionStatus::kNotFound;
        return onlyName.isEmpty();
    }
    QTemporaryDir scratch;
    if (!scratch.isValid() || !p_unar(scratch.path(), indexes, ExtractionLimits::unpackTimeoutMs()))
        return false;
    // unar's output is trusted no more than the archive: every file goes
    // through the sink's names, caps and counts.
    for (const auto& [relative, path] : writtenFiles(scratch.path())) {
        // A refused count ends the copying, but the folders below are still offered and the sink's
        // status still becomes the result.
        if (!sink.countEntry())
            break;
        // Opened before beginFile, so a file that cannot be opened leaves nothing begun in the
        // sink.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            sink.skipEntry();
            continue;
        }
        if (!sink.beginFile(relative))
            continue;
        QByteArray block;
        bool ok = true;
        while (ok && !(block = file.read(256 * 1024)).isEmpty())
            ok = sink.add(block.constData(), block.size());
        // Each file the sink let begin is closed by exactly one of these two calls.
        if (ok)
            sink.finishFile();
        else
            sink.abortFile();
    }
    // writtenFiles returns files only, so empty folders would be lost without this pass over the
    // listing.
    for (const Entry& e : entries) {
        if (e.folder && (onlyName.isEmpty() || e.name == onlyName))
            sink.makeFolder(e.name);
    }
    mStatus = sink.status();
    return mStatus == 0;
}
