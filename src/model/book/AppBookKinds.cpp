// AppBookKinds: what kind of book a file or an extension is, and which
// formats the built-in reader can show; a book's own viewable formats.
#include "model/book/AppBookKinds.h"

#include "model/book/AppBook.h"

#include "base/AppFileTypes.h"
#include "base/FileType.h"
#include "core/FileUtilities.h"
#include "core/ZNTException.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "model/book/AppBookReaders.h"

#include <QUrl>

namespace {

const QStringList& pp_extensions(const FileType* (*type)())
{
    // The table is built at start-up; built here once (thread-safe) when not.
    static const bool built = (AppFileTypes::initialize(), true);
    Q_UNUSED(built);
    static const QStringList empty;
    static const QStringList ebooks = AppFileTypes::ApplicationEbooks() ? AppFileTypes::ApplicationEbooks()->extensionList() : empty;
    static const QStringList comics = AppFileTypes::ApplicationComics() ? AppFileTypes::ApplicationComics()->extensionList() : empty;
    return type == &AppFileTypes::ApplicationComics ? comics : ebooks;
}

QString pp_extensionOf(const FolderItem& item)
{
    return ZNTCoreLib::fileExtension(item);
}

} // namespace

bool AppBookKinds::isEBookExtension(const QString& dottedExtension)
{
    return pp_extensions(&AppFileTypes::ApplicationEbooks).contains(dottedExtension.toLower());
}

bool AppBookKinds::isComicBookExtension(const QString& dottedExtension)
{
    return pp_extensions(&AppFileTypes::ApplicationComics).contains(dottedExtension.toLower());
}

bool AppBookKinds::isPDFBookExtension(const QString& extension)
{
    const QString bare = extension.startsWith(u'.') ? extension.mid(1) : extension;
    return bare.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

bool AppBookKinds::isEBook(const FolderItem& item)
{
    return !item.isNull() && isEBookExtension(u'.' + pp_extensionOf(item));
}

bool AppBookKinds::isComicBook(const FolderItem& item)
{
    return !item.isNull() && isComicBookExtension(u'.' + pp_extensionOf(item));
}

bool AppBookKinds::isPDFBook(const FolderItem& item)
{
    return !item.isNull() && isPDFBookExtension(pp_extensionOf(item));
}

bool AppBookKinds::isBookFile(const FolderItem& item)
{
    if (isEBook(item) || isComicBook(item))
        return true;
    return !item.isNull() && item.isFolder() && AppBookReaders::isEBookHTML(item);
}

bool AppBookKinds::isBookFormatViewable(const QString& format)
{
    // A comic's record names its format by the comic entry, whatever its
    // archive, and the library stores that name: such a book is a comic.
    if (format == ZNTEBookLib::ZNTEBookComic::kFormatExtension)
        return true;
    const FormatRegistry::Format* row = AppBookReaders::bookFormat(format);
    return row && row->viewable;
}

bool AppBook::canBeRendered()
{
    return !viewableFormats().isEmpty();
}

AppBook::FormatList AppBook::viewableFormats()
{
    // Files inside a library are looked for in the book's own library, which
    // need not be the current one.
    const FolderItem root = ownerDBRootFolder();
    FormatList out;
    for (const DBResourceFormatRef& format : availableFormats()) {
        if (AppBookKinds::isBookFormatViewable(format->format()) && !fileForFormat(format, root).isNull())
            out.append(format);
    }
    return out;
}

ZNTEBookLib::ZNTEBookRef AppBookKinds::ebookForFormat(const QString& format)
{
    return AppBookReaders::make(AppBookReaders::classNameForFormat(format));
}

ZNTEBookLib::ZNTEBookRef AppBookKinds::ebookForFile(const FolderItem& item, bool withMetadata, bool forReading)
{
    if (item.isNull() || !item.exists())
        return nullptr;
    const bool html = item.isFolder() && AppBookReaders::isEBookHTML(item);
    ZNTEBookLib::ZNTEBookRef record = ebookForFormat(html ? QStringLiteral("html") : pp_extensionOf(item));
    if (!record)
        return nullptr;
    record->setMetadataSourceType(QStringLiteral("FILE"));
    if (withMetadata) {
        if (const ZNTEBookLib::ZNTEBook::ConsumerRef consumer = AppBookReaders::makeConsumer(item)) {
            try {
                record->setForReading(forReading);
                record->loadBook(consumer);
                return record;
            } catch (const ZNTCoreLib::ZNTException&) {
                // A file its class refuses or cannot read still gets its
                // name and place below, so an import does not lose it; a
                // parse that failed half-way leaves nothing of its own.
                record = ebookForFormat(html ? QStringLiteral("html") : pp_extensionOf(item));
                if (!record)
                    return nullptr;
                record->setMetadataSourceType(QStringLiteral("FILE"));
            }
        }
    }
    record->setTitle(item.name());
    record->setLocation(QUrl::fromLocalFile(item.path()).toString());
    return record;
}

AppBookRef AppBookKinds::bookForFile(const FolderItem& item, bool withMetadata, bool forReading)
{
    const ZNTEBookLib::ZNTEBookRef record = ebookForFile(item, withMetadata, forReading);
    return record ? std::make_shared<AppBook>(record) : nullptr;
}

AppBookRef AppBookKinds::bookForFormat(const QString& format, const QString& title)
{
    const ZNTEBookLib::ZNTEBookRef record = ebookForFormat(format);
    if (!record)
        return nullptr;
    record->setTitle(title);
    return std::make_shared<AppBook>(record);
}
