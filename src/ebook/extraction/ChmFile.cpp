#include "ebook/extraction/ChmFile.h"

#include "ebook/extraction/ExtractionLimits.h"
#include "ebook/extraction/UnpackSink.h"

#include <QFile>

#include <chm_lib.h>

namespace {

class Book {
public:
    explicit Book(const QString& path) : mHandle(chm_open(QFile::encodeName(path).constData())) {}
    ~Book()
    {
        if (mHandle)
            chm_close(mHandle);
    }
    Book(const Book&) = delete;
    Book& operator=(const Book&) = delete;
    chmFile* handle() const { return mHandle; }

private:
    chmFile* mHandle = nullptr;
};

struct Listing {
    QStringList names;
    bool tooMany = false;
};

int collect(chmFile*, chmUnitInfo* unit, void* context)
{
    auto* listing = static_cast<Listing*>(context);
    if (listing->names.size() >= ExtractionLimits::maxEntries()) {
        listing->tooMany = true;
        return CHM_ENUMERATOR_SUCCESS; // stops the walk
    }
    listing->names.append(QString::fromUtf8(unit->path));
    return CHM_ENUMERATOR_CONTINUE;
}

// The object of that exact name; false when the book has none.
bool resolve(chmFile* book, const QString& name, chmUnitInfo* unit)
{
    const QByteArray utf8 = name.toUtf8();
    if (name.isEmpty() || utf8.contains('\0') || utf8.size() > CHM_MAX_PATHLEN)
        return false;
    // libchm matches without regard to case; entry names are exact here.
    return chm_resolve_object(book, utf8.constData(), unit) == CHM_RESOLVE_SUCCESS
           && QByteArray(unit->path) == utf8;
}

} // namespace

QStringList ChmFile::list()
{
    mStatus = 0;
    Book book(mPath);
    if (!book.handle()) {
        mStatus = ExtractionStatus::kUnreadable;
        return QStringList();
    }
    Listing listing;
    chm_enumerate(book.handle(), CHM_ENUMERATE_ALL, collect, &listing);
    if (listing.tooMany) {
        mStatus = ExtractionStatus::kTooManyEntries;
        return QStringList();
    }
    return listing.names;
}

std::optional<QByteArray> ChmFile::read(const QString& name)
{
    mStatus = 0;
    Book book(mPath);
    if (!book.handle()) {
        mStatus = ExtractionStatus::kUnreadable;
        return std::nullopt;
    }
    chmUnitInfo unit{};
    if (!resolve(book.handle(), name, &unit)) {
        mStatus = ExtractionStatus::kNotFound;
        return std::nullopt;
    }
    if (qint64(unit.length) > ExtractionLimits::maxEntryBytes() || qint64(unit.length) < 0) {
        mStatus = ExtractionStatus::kTooLarge;
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(unit.length), Qt::Uninitialized);
    const LONGINT64 got = chm_retrieve_object(book.handle(), &unit,
                                              reinterpret_cast<unsigned char*>(bytes.data()), 0, unit.length);
    if (got != LONGINT64(unit.length)) {
        mStatus = ExtractionStatus::kUnreadable;
        return std::nullopt;
    }
    return bytes;
}

bool ChmFile::extractTo(UnpackSink& sink, const QString& onlyName)
{
    mStatus = 0;
    const QStringList names = onlyName.isEmpty() ? list() : QStringList{onlyName};
    if (mStatus != 0)
        return false;
    Book book(mPath);
    if (!book.handle()) {
        mStatus = ExtractionStatus::kUnreadable;
        return false;
    }
    bool found = false;
    for (const QString& name : names) {
        if (!sink.countEntry())
            break;
        const QString relative = name.startsWith(u'/') ? name.mid(1) : name;
        if (relative.isEmpty() || relative.endsWith(u'/')) { // "/" is the book's root
            sink.makeFolder(relative);
            continue;
        }
        chmUnitInfo unit{};
        if (!resolve(book.handle(), name, &unit)) {
            sink.skipEntry();
            continue;
        }
        if (!sink.beginFile(relative))
            continue;
        found = true;
        QByteArray block(256 * 1024, Qt::Uninitialized);
        LONGUINT64 at = 0;
        bool ok = true;
        while (ok && at < unit.length) {
            const LONGINT64 want = LONGINT64(qMin<LONGUINT64>(unit.length - at, LONGUINT64(block.size())));
            const LONGINT64 got = chm_retrieve_object(book.handle(), &unit,
                                                      reinterpret_cast<unsigned char*>(block.data()), at, want);
            ok = got > 0 && sink.add(block.constData(), got);
            at += LONGUINT64(qMax<LONGINT64>(got, 0));
        }
        if (ok)
            sink.finishFile();
        else
            sink.abortFile();
    }
    mStatus = sink.status();
    if (mStatus == 0 && !onlyName.isEmpty() && !found)
        mStatus = ExtractionStatus::kNotFound;
    return mStatus == 0;
}
