/*
 * Turns a selection, or the item of one row, into menu descriptions, and carries out no command
 * itself. describe() reduces an item to the few facts the options rules need, and optionsStates()
 * combines those facts with the number of selected rows into on/off values by tag. contextMenu()
 * skips that step and reads the item directly, building a new entry tree at each call. Both paths
 * get their conversion entry from the same AppMenuResources call, fed with a book made by
 * ImportItemBooks.
 */
#include "ui/import/BooksImportMenuRules.h"

#include "model/book/AppBookKinds.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "core/ZNTDataReference.h"
#include "staging/ImportItemBooks.h"
#include "ui/shared/AppMenuResources.h"

#include <QUrl>

namespace BooksImportMenuRules {

namespace {

bool readFromFile(const DBResourceForImport& item)
{
    const QString source = item.metadataSourceType();
    return source.compare(QLatin1String("FILE"), Qt::CaseInsensitive) == 0
        || source.compare(QLatin1String("OPFFILE"), Qt::CaseInsensitive) == 0;
}

// The item's files that exist, with their upper-case formats, in order.
QList<std::pair<FolderItem, QString>> existingFiles(const DBResourceForImport& item)
{
    QList<std::pair<FolderItem, QString>> files;
    for (const DBResourceFormatRef& format : item.formatsList(false)) {
        if (!format || !format->location())
            continue;
        ZNTCoreLib::ZNTDataReference location(*format->location()); // file() keeps a status: the record's stays
        const FolderItem file = location.file();
        if (!file.isNull() && file.exists())
            files.append({file, format->format().toUpper()});
    }
    return files;
}

// The first address when it is a web page's: nothing else is shown.
QString webAddress(const DBResourceForImport& item)
{
    const QStringList urls = item.urls();
    if (urls.isEmpty())
        return QString();
    const QUrl url(urls.first());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) ? urls.first()
                                                                                                   : QString();
}

} // namespace

ShownItem describe(const DBResourceForImport& item)
{
    ShownItem shown;
    shown.hasReviews = !item.reviews().isEmpty();
    shown.isPDF = AppBookKinds::isPDFBook(item.file());
    // Must be set before the next line, which judges this book.
    shown.asBook = ImportItemBooks::toAppBook(item);
    shown.suitsCitationData = AppBook::isBookSuitableForCitationData(shown.asBook);
    return shown;
}

bool OptionsStates::enabled(const QString& tag) const
{
    // A misspelt or unlisted tag therefore reads as disabled, without any error.
    return rules.value(tag, false);
}

OptionsStates optionsStates(const Selection& selection)
{
    OptionsStates states;
    const int rows = selection.selectedRows;
    // The row count and the shown items are separate inputs and may disagree, for example one row
    // selected while nothing is shown. Rules that read the item's facts test oneShown, not just
    // rows.
    const bool oneShown = selection.shown.size() == 1;
    // A named default, so that first can be a reference without copying and first() is not called
    // on an empty list.
    const ShownItem none;
    const ShownItem& first = oneShown ? selection.shown.first() : none;
    states.button = rows > 0;
    states.rules.insert(QStringLiteral("editmulti"), true);
    states.rules.insert(QStringLiteral("delete"), true);
    states.rules.insert(QStringLiteral("merge"), rows > 1);
    for (const char* tag : {"webcover", "webmeta", "searchweb", "addreview"})
        states.rules.insert(QLatin1String(tag), rows == 1);
    states.rules.insert(QStringLiteral("editReview"), oneShown && first.hasReviews);
    states.rules.insert(QStringLiteral("pdfmetaextractor"), oneShown && first.isPDF);
    states.rules.insert(QStringLiteral("citationdata_edit"), rows == 1 && oneShown && first.suitsCitationData);
    if (rows > 0) {
        // With three rows the book passed is null, so the targets do not depend on any one item.
        states.conversion = AppMenuResources::menuConvertSelection(rows == 1 && oneShown ? first.asBook : AppBookRef());
        states.conversion->tag = QStringLiteral("conversion_anchor");
    }
    // Has to follow the block above: with no row the conversion is null and the rule becomes
    // false.
    states.rules.insert(QStringLiteral("conversion_anchor"), states.conversion && states.conversion->enabled);
    return states;
}

MenuItemRef contextMenu(const DBResourceForImportRef& item)
{
    if (!item)
        return nullptr;
    MenuItemRef menu = MenuItem::create(QString());
    menu->append(AppMenuResources::menuEditBook(objectVariant(item)));
    // The source type alone picks the branch. A file item whose files are all gone gets neither
    // entry, even if it has a web address.
    if (readFromFile(*item)) {
        const QList<std::pair<FolderItem, QString>> files = existingFiles(*item);
        if (!files.isEmpty()) {
            menu->append(MenuItem::separator());
            MenuItemRef show = AppMenuResources::menuShowOnDisk(QVariant());
            if (files.size() == 1) {
                show->tag = QVariant::fromValue(files.first().first);
            } else {
                // With an EPUB and a PDF, the parent keeps its empty tag and each child carries
                // its own file. Two files of one format give equal texts, told apart only by their
                // tags.
                for (const auto& [file, format] : files)
                    show->append(MenuItem::create(format, QVariant::fromValue(file)));
            }
            menu->append(show);
        }
    } else if (const QString address = webAddress(*item); !address.isEmpty()) {
        menu->append(MenuItem::separator());
        menu->append(AppMenuResources::menuShowWebInfo(Pair(QStringLiteral("showurl"), address).toVariant()));
    }
    menu->append(AppMenuResources::menuImportInLibrary(QStringLiteral("import")));
    menu->append(MenuItem::separator());
    menu->append(AppMenuResources::menuConvertSelection(ImportItemBooks::toAppBook(*item)));
    menu->append(MenuItem::separator());
    menu->append(AppMenuResources::menuDelete(QStringLiteral("delete")));
    return menu;
}

} // namespace BooksImportMenuRules
