// AppBook: the answers by which the rest of the application classifies a
// book, an extension or a folder: the full book behind a basic one, the
// shelf caption, the book's kind (its stored code and the label shown for
// it), service icons, academic works and citation data, import folder kinds.
#include "model/book/AppBook.h"

#include "database/generic/ZNTDBController.h"
#include "model/book/AppBookOwnerLibrary.h"
#include "model/book/AppBookReaders.h"
#include "model/book/AppModelEnvironment.h"

namespace {

using ImportKind = AppLocalization::wellKnownImportLocations;

// Names inside a folder that say what it is (frozen: other libraries and
// exports write them).
constexpr QLatin1String kLibraryDocument{"Folvane.fvl"};
constexpr QLatin1String kPackageExtension{".fvbook"};
constexpr QLatin1String kOpfFile{"metadata.opf"};
constexpr QLatin1String kIconFolder{"mdsourceicons"};

struct SourceIcon { const char* key; const char* name; const char* type; };
// The keys are the metadata source tags the service clients write.
const SourceIcon kSourceIcons[] = {
    {"GOOGLE_BOOKS", "googlebooks", "png"},  {"ITUNES_BOOKS", "itunesstore", "png"},
    {"AMAZON_BOOKS", "amazon", "png"},       {"DOI_NEGOTIATOR", "doi", "png"},
    {"OPENLIBRARY", "openlibrary", "jpg"},   {"SPRINGER_META", "springer", "png"},
    {"GOODREADS", "goodreads", "png"},       {"LIBRARYTHING", "librarything", "png"},
    {"MARVEL", "marvel", "png"},             {"COMICVINE", "comicvine", "png"},
    {"IEEEXPLORE_META", "ieeexplore", "png"},
};

bool pp_contains(const QStringList& list, const QString& key)
{
    // An empty key is no type: a list written "a,,b" must not claim it.
    return !key.isEmpty() && list.contains(key, Qt::CaseInsensitive);
}

} // namespace

QString AppBook::typeCode() const
{
    if (!pp_book())
        return QString();
    const QString stored = pp_book()->type();
    const auto environment = AppModelEnvironment::shared();
    const AppLocalizedLists& lists = environment->localizedLists();
    return lists.hasBookType(stored) ? stored : lists.bookTypeForLabel(stored);
}

QString AppBook::typeLabel() const
{
    if (!pp_book())
        return QString();
    const QString stored = pp_book()->type();
    const auto environment = AppModelEnvironment::shared();
    const AppLocalizedLists& lists = environment->localizedLists();
    return lists.hasBookType(stored) ? lists.bookLabelForType(stored) : stored;
}

std::shared_ptr<AppBook> AppBook::bookExtendedInfo(const std::shared_ptr<AppBook>& book)
{
    if (!book)
        return nullptr;
    if (!book->isBasic() || !book->existsInDB())
        return book;
    const auto library = std::dynamic_pointer_cast<AppBookOwnerLibrary>(book->pp_record()->owner());
    if (!library)
        return book;
    return library->bookByID(book->pp_record()->id());
}

QString AppBook::label() const
{
    // The title the metadata record would take from the row, without making it.
    if (const ZNTDatabaseLib::ZNTDBRow* row = pp_pendingRow())
        return row->text(row->shape()->indexOf(DBResource::kColumnTitle));
    if (!pp_book())
        return AppModelEnvironment::shared()->localizedString(QStringLiteral("Untitled"));
    return pp_book()->title();
}

QImage AppBook::iconForMetadataSource(const QString& sourceKey)
{
    for (const SourceIcon& row : kSourceIcons) {
        if (sourceKey.compare(QLatin1String(row.key), Qt::CaseInsensitive) != 0)
            continue;
        const FolderItem file = AppModelEnvironment::shared()->resource(
            QString::fromLatin1(row.name), QString::fromLatin1(row.type), kIconFolder);
        if (file.isNull() || !file.isFile())
            return {};
        return QImage(file.path());
    }
    return {};
}

bool AppBook::isBookAcademicWork(const std::shared_ptr<AppBook>& book)
{
    if (!book || !book->pp_book())
        return false;
    if (!book->pp_book()->citationData().isEmpty())
        return true;
    return pp_contains(AppModelEnvironment::shared()->lists().academicTypes(), book->typeCode());
}

bool AppBook::isBookSuitableForCitationData(const std::shared_ptr<AppBook>& book)
{
    if (isBookAcademicWork(book))
        return true;
    if (!book || !book->pp_book())
        return false;
    return pp_contains(AppModelEnvironment::shared()->lists().extraCitDataTypes(), book->typeCode());
}

AppLocalization::wellKnownImportLocations AppBook::bookDirectoryType(const FolderItem& folder)
{
    if (folder.isNull() || !folder.isFolder())
        return ImportKind::Folder;
    if (folder.extension().compare(QLatin1String("rtfd"), Qt::CaseInsensitive) == 0)
        return ImportKind::RTFDPackage;
    if (AppBookReaders::isEBookHTML(folder))
        return ImportKind::HTMLFolder;
    const auto holds = [&folder](const QString& name) {
        const FolderItem child = folder.child(name);
        return !child.isNull() && child.exists();
    };
    if (holds(kLibraryDocument))
        return ImportKind::AppLibrary;
    if (holds(folder.name() + kPackageExtension))
        return ImportKind::BookPackages;
    if (holds(kOpfFile))
        return ImportKind::OPFFolder;
    return ImportKind::Folder;
}
