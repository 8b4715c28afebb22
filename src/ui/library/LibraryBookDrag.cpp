/*
 * Carries books out of a library window and into one by drag and drop. Outward, build copies the
 * books' files into the folder held by Copies and notes the book's text beside each copy; mimeData
 * then packs both, as file URLs and as one property list under kBooksType. Inward, readTexts
 * unpacks that list within its limits and readBooks turns the texts back into books, or refuses
 * the whole drop with a reason. File URLs are read by droppedFiles, and importRequestFor picks the
 * kind of import for an item. The folders of copies are shared state, kept until the application
 * object goes.
 */
#include "ui/library/LibraryBookDrag.h"

#include "core/FileAccessWatch.h"
#include "core/ZNTException.h"
#include "core/ZNTXmlPlistParser.h"
#include "core/Dictionary.h"
#include "database/records/DBResource.h"
#include "library/AppDatabase.h"
#include "model/book/AppFileNames.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace LibraryBookDrag {

using AppLocalization::wellKnownImportLocations;

namespace {

// The drags' folders, removed with the application object (a drop target
// may read a copy long after the drag ended).
class CopyFolders : public QObject {
public:
    // Made on first use as a child of the application object, which deletes it. The QPointer then
    // becomes null by itself, so a later call never returns a dangling pointer; with no
    // application object the answer is null.
    static CopyFolders* instance()
    {
        static QPointer<CopyFolders> folders;
        if (!folders && QCoreApplication::instance())
            folders = new CopyFolders(QCoreApplication::instance());
        return folders;
    }
    QTemporaryDir* add()
    {
        auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/folvane-drag-XXXXXX"));
        if (!folder->isValid())
            return nullptr;
        // Held through unique_ptr so that the pointer handed out stays good when the vector grows.
        // Destroying the QTemporaryDir is what deletes the folder and the copies in it.
        mFolders.push_back(std::move(folder));
        return mFolders.back().get();
    }

private:
    using QObject::QObject;
    std::vector<std::unique_ptr<QTemporaryDir>> mFolders;
};

bool pp_sameContent(const QString& left, const QString& right)
{
    QFile a(left);
    QFile b(right);
    // Files of different sizes are told apart here without reading them. Two empty files count as
    // the same, since the loop below then never runs.
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!a.atEnd()) {
        const QByteArray x = a.read(kChunk);
        // An empty chunk before the end means the read failed; it counts as a difference, so the
        // loop cannot spin on it.
        if (x.isEmpty() || x != b.read(kChunk))
            return false;
    }
    return true;
}

QString pp_canonical(const FolderItem& item)
{
    // canonicalFilePath resolves links but gives an empty string for a path that does not exist,
    // so two equal results mean the same folder only when they are not empty.
    return item.isNull() ? QString() : QFileInfo(item.path()).canonicalFilePath();
}

// The number of files a text lists (the languages' copies counted only with
// a language code, as the book reads them).
qsizetype pp_listedFiles(const Dictionary& data)
{
    qsizetype count = data.value(QStringLiteral("book_urls")).toList().size();
    for (const QVariant& entry : data.value(QStringLiteral("book_locurls")).toList()) {
        const QString value = entry.toString();
        const qsizetype bar = value.indexOf(u'|');
        // An entry counts only when it has a bar and isLanguageCode accepts the part before the
        // first one.
        if (bar >= 0 && AppFileNames::isLanguageCode(value.left(bar)))
            ++count;
    }
    return count;
}

// The reason an item is hostile; empty when it is not.
QString pp_refusalOf(AppBook& book, const Dictionary& data, bool foreignSource)
{
    const FolderItem root = book.ownerDBRootFolder();
    if (root.isNull() || !root.isFolder())
        return QStringLiteral("a dropped book names no library folder");
    if (foreignSource && !root.child(AppDatabase::kDatabaseFileName).isFile())
        return QStringLiteral("a book dragged from elsewhere names a folder that holds no library");
    // Each file the text lists must have come out as a format or a localization of the book: three
    // listed and two resolved is a refusal.
    const qsizetype taken = book.availableFormats().size() + book.availableLocalizations().size();
    if (taken != pp_listedFiles(data))
        return QStringLiteral("a dropped book names files outside its library folder");
    // Comes last because it decodes the picture. A book without a cover passes, but a cover that
    // is present and empty is refused.
    if (const auto cover = book.book() ? book.book()->cover() : std::nullopt; cover && !coverAcceptable(*cover))
        return QStringLiteral("a dropped book's cover is no picture or too large");
    return {};
}

} // namespace

Copies::Copies()
{
    if (CopyFolders* folders = CopyFolders::instance()) {
        if (QTemporaryDir* folder = folders->add()) {
            // QTemporaryDir makes it 0700 already; say so where it matters.
            QFile::setPermissions(folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            mFolder = FolderItem(folder->path());
        }
    }
}

FolderItem Copies::copy(const FolderItem& file, qsizetype book)
{
    if (!isValid() || file.isNull() || !file.isFile())
        return {};
    // One subfolder per book, named by its index, lets two books have files of the same name while
    // each copy keeps its own name.
    const QString sub = mFolder.path() + u'/' + QString::number(book);
    if (!QDir().mkpath(sub))
        return {};
    const QString target = sub + u'/' + file.name();
    if (QFileInfo::exists(target) || !QFile::copy(file.path(), target) || !pp_sameContent(file.path(), target)) {
        QFile::remove(target);
        return {};
    }
    return FolderItem(target);
}

Payload build(const QList<AppBookRef>& books, Copies& copies)
{
    // The copies are made here, on the event-loop thread, before the drag
    // starts, and stay so: on X11 the target asks for the data inside the
    // drag's own event loop (QDrag::exec), where no worker's answer can come
    // in time, so the files must be there when the drag begins.
    const FileAccessWatch::Allowance dragOutCopies;
    Payload payload;
    for (qsizetype i = 0; i < books.size(); ++i) {
        const AppBookRef book = AppBook::bookExtendedInfo(books.at(i));
        if (!book)
            continue;
        QString text;
        const FolderItem root = book->ownerDBRootFolder();
        for (const DBResourceFormatRef& format : book->availableFormats()) {
            const FolderItem file = AppBook::fileForFormat(format, root);
            if (file.isNull() || !file.isFile())
                continue;
            const FolderItem copy = copies.copy(file, i);
            if (copy.isNull())
                continue;
            // Made at the first copy that succeeds, then reused for the book's other files. The
            // three lists grow together, so index n means the same file in each: a book with two
            // copied formats takes two places with the same text.
            if (text.isEmpty())
                text = book->toString();
            payload.urls.append(QUrl::fromLocalFile(copy.path()));
            payload.texts.append(text);
            payload.itemBooks.append(book);
        }
    }
    return payload;
}

QMimeData* mimeData(const Payload& payload)
{
    // Has no parent: the caller owns it until it hands it to something that takes ownership, such
    // as QDrag::setMimeData.
    auto* data = new QMimeData;
    data->setUrls(payload.urls);
    ZNTCoreLib::ZNTXmlPlistParser writer;
    writer.setData(QVariant(QVariantList(payload.texts.begin(), payload.texts.end())));
    data->setData(kBooksType, writer.toString().toUtf8());
    return data;
}

std::optional<QStringList> readTexts(const QMimeData* data)
{
    if (!data || !data->hasFormat(kBooksType))
        return std::nullopt;
    const QByteArray bytes = data->data(kBooksType);
    // The size is checked before parsing, so an oversized payload is never turned into objects.
    if (bytes.isEmpty() || bytes.size() > kMaxPayloadBytes)
        return std::nullopt;
    const ZNTCoreLib::ZNTXmlPlistParser parser(QString::fromUtf8(bytes));
    const QVariant value = parser.data();
    if (!parser.isValid() || value.metaType() != QMetaType::fromType<QVariantList>())
        return std::nullopt;
    const QVariantList items = value.toList();
    if (items.isEmpty() || items.size() > kMaxItems)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& item : items) {
        // toString would quietly turn a number into text, so the type itself is tested, and one
        // item of another type rejects the whole list.
        if (item.metaType() != QMetaType::fromType<QString>())
            return std::nullopt;
        texts.append(item.toString());
    }
    return texts;
}

// All or nothing: the first bad item replaces the result with no books, a zero count and the
// reason, dropping the books already accepted.
DroppedBooks readBooks(const QStringList& texts, const FolderItem& libraryRoot, bool foreignSource)
{
    DroppedBooks dropped;
    const QString ownRoot = pp_canonical(libraryRoot);
    QSet<QString> uids;
    for (const QString& text : texts) {
        const ZNTCoreLib::ZNTXmlPlistParser parser(text);
        const Dictionary data = Dictionary::fromVariant(parser.data());
        if (!parser.isValid() || data.isNull()) {
            dropped = {{}, 0, QStringLiteral("a dropped item is no book")};
            return dropped;
        }
        auto book = std::make_shared<AppBook>();
        try {
            book->fromString(text);
        } catch (const ZNTCoreLib::ZNTException&) {
            dropped = {{}, 0, QStringLiteral("a dropped book names no library folder")};
            return dropped;
        }
        const QString root = pp_canonical(book->ownerDBRootFolder());
        // Tested before pp_refusalOf, so items of this library are counted and not checked
        // further. The count is of items: one book dragged with two files adds 2. An empty root
        // never matches, even when ownRoot is empty too.
        if (!root.isEmpty() && root == ownRoot) {
            ++dropped.ownItems;
            continue;
        }
        if (const QString refusal = pp_refusalOf(*book, data, foreignSource); !refusal.isEmpty()) {
            dropped = {{}, 0, refusal};
            return dropped;
        }
        // build repeats a book's text for each copied file, so the same uid may come several times
        // and only the first is kept. Books without a uid cannot be compared and are all kept.
        const QString uid = book->resource() ? book->resource()->uid() : QString();
        if (!uid.isEmpty() && uids.contains(uid))
            continue;
        uids.insert(uid);
        dropped.books.append(book);
    }
    return dropped;
}

QList<FolderItem> droppedFiles(const QMimeData* data)
{
    QList<FolderItem> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // Drops web addresses and other URLs that are not local; whether the file exists is not
        // checked here.
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files.append(FolderItem(url.toLocalFile()));
    }
    return files;
}

ImportRequest importRequestFor(const FolderItem& item)
{
    if (!item.isFolder())
        return {wellKnownImportLocations::Folder, item};
    // The name decides, in any case and anywhere in it, and wins over the package test below.
    if (item.name().contains(QStringLiteral("calibre"), Qt::CaseInsensitive))
        return {wellKnownImportLocations::CalibreFolder, item};
    // A folder Novel holding Novel.fvbook is one package, and the request names its parent, not
    // the folder itself. Without a parent it falls through to a plain folder import.
    if (item.child(item.name() + QStringLiteral(".fvbook")).exists() && !item.parent().isNull())
        return {wellKnownImportLocations::BookPackages, item.parent()};
    return {wellKnownImportLocations::Folder, item};
}

bool coverAcceptable(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxCoverBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    // The byte limit does not bound the decoded size, as a small file can unpack to a huge
    // picture. The allocation limit does, making read return a null image; it is one setting for
    // the whole process, so the previous value must be put back on every path after this.
    const int previous = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(kCoverAllocationLimitMB);
    QImageReader reader(&buffer);
    const QImage picture = reader.read();
    QImageReader::setAllocationLimit(previous);
    return !picture.isNull();
}

} // namespace LibraryBookDrag
