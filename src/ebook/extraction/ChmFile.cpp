/*
 * Serves each request on a help book by clearing the status, opening the book through the
 * unpacking module and letting the handle go on return. The four requests share only the path and
 * mStatus, so a caller must look at the status before making the next one. Unpacking everything
 * first runs the listing, then looks each name up again in a second opening and copies its bytes
 * to the sink block by block.
 */
#include "ebook/extraction/ChmFile.h"

#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/UnpackSink.h"

#include "ebook/extraction/UnpackLibraries.h"

#include <QFile>

namespace {

// The book through the unpacking module; none when it cannot be opened, or
// the module cannot be loaded (the loader reports that once).
std::unique_ptr<UnpackLibraries::HelpBook> openBook(const QString& path)
{
    UnpackLibraries::Module* libraries = UnpackLibraries::Front::loaded();
    return libraries ? libraries->openHelpBook(QFile::encodeName(path)) : nullptr;
}

} // namespace

QStringList ChmFile::list()
{
    mStatus = 0;
    const auto book = openBook(mPath);
    if (!book) {
        mStatus = ExtractionStatus::kUnreadable;
        return QStringList();
    }
    QStringList names;
    // Past the cap the names gathered so far are dropped, so a caller never takes a partial list
    // for the whole book.
    if (!book->list(ExtractionLimits::maxEntries(), &names)) {
        mStatus = ExtractionStatus::kTooManyEntries;
        return QStringList();
    }
    return names;
}

bool ChmFile::readsWhole()
{
    mStatus = 0;
    const auto book = openBook(mPath);
    if (!book) {
        mStatus = ExtractionStatus::kUnreadable;
        return false;
    }
    switch (book->directory(ExtractionLimits::maxEntries())) {
    case UnpackLibraries::HelpBook::Directory::Whole: break;
    case UnpackLibraries::HelpBook::Directory::Damaged: mStatus = ExtractionStatus::kUnreadable; break;
    case UnpackLibraries::HelpBook::Directory::TooMany: mStatus = ExtractionStatus::kTooManyEntries; break;
    }
    return mStatus == 0;
}

std::optional<QByteArray> ChmFile::read(const QString& name)
{
    mStatus = 0;
    const auto book = openBook(mPath);
    if (!book) {
        mStatus = ExtractionStatus::kUnreadable;
        return std::nullopt;
    }
    const int object = book->find(name);
    if (object < 0) {
        mStatus = ExtractionStatus::kNotFound;
        return std::nullopt;
    }
    const qint64 length = book->length(object);
    // Checked before the buffer is allocated, since the length comes from the book itself.
    if (length > ExtractionLimits::maxEntryBytes() || length < 0) {
        mStatus = ExtractionStatus::kTooLarge;
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    // The buffer starts uninitialized, so a short read must fail: its tail would hold stray
    // memory.
    if (book->read(object, 0, bytes.data(), length) != length) {
        mStatus = ExtractionStatus::kUnreadable;
        return std::nullopt;
    }
    return bytes;
}

bool ChmFile::extractTo(UnpackSink& sink, const QString& onlyName)
{
    mStatus = 0;
    const QStringList names = onlyName.isEmpty() ? list() : QStringList{onlyName};
    // list() sets mStatus itself, so its failure ends the unpacking here with its own code.
    if (mStatus != 0)
        return false;
    const auto book = openBook(mPath);
    if (!book) {
        mStatus = ExtractionStatus::kUnreadable;
        return false;
    }
    bool found = false;
    for (const QString& name : names) {
        if (!sink.countEntry())
            break;
        // Only the sink gets the shortened name: "/a/b.html" is written as "a/b.html", while
        // find() below still needs the book's own spelling.
        const QString relative = name.startsWith(u'/') ? name.mid(1) : name;
        if (relative.isEmpty() || relative.endsWith(u'/')) { // "/" is the book's root
            sink.makeFolder(relative);
            continue;
        }
        const int object = book->find(name);
        if (object < 0) {
            sink.skipEntry();
            continue;
        }
        if (!sink.beginFile(relative))
            continue;
        found = true;
        QByteArray block(256 * 1024, Qt::Uninitialized);
        const qint64 length = book->length(object);
        qint64 at = 0;
        bool ok = length >= 0;                    // a length past 2^63 is a damaged book
        // A 600 KiB object takes reads of 256, 256 and 88 KiB. A short read just continues from
        // where it ended, but zero or a negative result stops the loop, which could otherwise spin
        // forever. An empty object skips the loop and is finished as an empty file.
        while (ok && at < length) {
            const qint64 want = qMin<qint64>(length - at, block.size());
            const qint64 got = book->read(object, at, block.data(), want);
            ok = got > 0 && sink.add(block.constData(), got);
            at += qMax<qint64>(got, 0);
        }
        if (ok)
            sink.finishFile();
        else
            sink.abortFile();
    }
    // A cap that broke the loop is reported from here, and it takes precedence over kNotFound
    // below.
    mStatus = sink.status();
    if (mStatus == 0 && !onlyName.isEmpty() && !found)
        mStatus = ExtractionStatus::kNotFound;
    return mStatus == 0;
}
