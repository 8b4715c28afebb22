/*
 * Builds menu entries as text, tag and sometimes an icon, and leaves the action to whoever reads
 * the tag back. Small helpers settle the tag rule (as passed, with a default key, or default key
 * as text), and the single-entry builders are mostly one call to them. The submenu builders append
 * such entries to a parent and enable or fill it by what they find. Citation styles are the
 * exception: their entries arrive through a callback, carry their own handler and post a
 * notification instead of relying on the view.
 */
#include "ui/shared/AppMenuResources.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/TextUtilities.h"
#include "core/Variant.h"
#include "core/ZNTNotificationCenter.h"
#include "core/gui/OptionKey.h"
#include "core/gui/PictureFile.h"
#include "core/gui/PictureUtilities.h"
#include "ebook/record/ZNTEBook.h"
#include "ui/shared/AppShell.h"
#include "ui/shared/CitationStyles.h"
#include "library/LibraryCollections.h"

#include <QCoreApplication>

namespace AppMenuResources {

namespace {

QImage resourceIcon(const char* name)
{
    // The file is looked up again on each call, so a view that rebuilds its menu often may want to
    // keep the image.
    const FolderItem file = bundledApp().resource(QString::fromLatin1(name), QStringLiteral("png"), QString());
    return file.isNull() ? QImage() : imageToMenuIcon(ZNTCoreLib::zntPictureFromFile(file.path()));
}

// An invalid QVariant stands for "no tag given" and selects the default key. A valid tag is kept
// with its own type, so menuRefresh(QVariant()) yields "refresh" while a Pair or an object passes
// through untouched.
MenuItemRef withKey(const char* key, const QVariant& tag, const char* defaultKey)
{
    return MenuItem::create(localizedText(QString::fromUtf8(key)), tag.isValid() ? tag : QVariant(QString::fromUtf8(defaultKey)));
}

// Differs from withKey in that the tag is turned into text, so the handler receives a string: a
// tag of 12 becomes "12". A type that QVariant cannot convert to text ends up as an empty string,
// so objects don't belong here.
MenuItemRef withKeyAsText(const char* key, const QVariant& tag, const char* defaultKey)
{
    return MenuItem::create(localizedText(QString::fromUtf8(key)),
                            QVariant(tag.isValid() ? tag.toString() : QString::fromUtf8(defaultKey)));
}

// There is no fallback key: an invalid tag stays invalid, and the handler then has nothing to tell
// the entry by.
MenuItemRef callersTag(const char* key, const QVariant& tag)
{
    return MenuItem::create(localizedText(QString::fromUtf8(key)), tag);
}

// The type of value decides the form. A book titled Emma gives the text Read "Emma" and the tag
// Pair("readbook", value); anything else gives plain Read with value itself as the tag.
// Translations must keep the placeholder with a space before it, because the second form removes
// exactly " ^0".
MenuItemRef readOrBuy(const QVariant& value, const char* textKey, const char* tagKey)
{
    QString text = localizedText(QString::fromUtf8(textKey));
    QVariant tag = value;
    if (const AppBookRef book = variantObject<AppBook>(value)) {
        // An AppBook may have no inner book; the entry is still built, with an empty pair of
        // quotes.
        const QString title = book->book() ? book->book()->title() : QString();
        // The title is data, not menu text, so it goes through literal() first, as the collection
        // titles do below.
        text = ZNTCoreLib::zntReplacedFirst(text, QStringLiteral("^0"),
                                            QLatin1Char('"') + MenuItem::literal(title) + QLatin1Char('"'));
        tag = Pair(QString::fromUtf8(tagKey), value).toVariant();
    } else {
        text = ZNTCoreLib::zntReplacedFirst(text, QStringLiteral(" ^0"), QString());
    }
    return MenuItem::create(text, tag);
}

} // namespace

QImage imageToMenuIcon(const QImage& picture)
{
    return ZNTCoreLib::zntPictureScaled(picture, kMenuIconSize, kMenuIconSize);
}

QImage iconDropbox() { return resourceIcon("dropbox"); }
QImage iconGoogleDrive() { return resourceIcon("googledrive"); }
QImage iconEBooks() { return resourceIcon("mybooks"); }
QImage iconPDFBooks() { return resourceIcon("mypdf"); }
QImage iconComicBooks() { return resourceIcon("mycomics"); }
QImage iconMail() { return resourceIcon("sendbymail"); }

QImage iconAppLibrary()
{
    // The application's own icon comes from the bundle rather than from a named resource, then
    // takes the same scaling as the others.
    const FolderItem file = bundledApp().bundleIconFile();
    return file.isNull() ? QImage() : imageToMenuIcon(ZNTCoreLib::zntPictureFromFile(file.path()));
}

MenuItemRef menuShowOnDisk(const QVariant& tag) { return callersTag("Show On Disk", tag); }
MenuItemRef menuImportInLibrary(const QVariant& tag) { return callersTag("Import", tag); }

MenuItemRef menuDelete(const QVariant& tag)
{
    MenuItemRef item = callersTag("Delete", tag);
    item->shortcut = QStringLiteral("Del");         // the Delete key, as the system writes it
    return item;
}

MenuItemRef menuEditBook(const QVariant& tag)
{
    // The type is tested before the text, so an object or a number that merely converts to a
    // string is not mistaken for the command. Case is ignored: "EditMulti" also selects the
    // wording for several books. The tag is passed on unchanged either way.
    const bool multi = tag.metaType() == QMetaType::fromType<QString>()
                       && tag.toString().compare(QLatin1String("editmulti"), Qt::CaseInsensitive) == 0;
    const QString key = multi ? QStringLiteral("Edit Metadata for Selection") : QStringLiteral("Edit Book Metadata");
    // The dots are added after the lookup, so the keys in the text table must be written without
    // them.
    return MenuItem::create(localizedText(key) + QStringLiteral("..."), tag);
}

MenuItemRef menuShowSummary(const QVariant& tag) { return callersTag("Show Summary", tag); }
MenuItemRef menuShowWebInfo(const QVariant& tag) { return callersTag("Show Url for Info", tag); }
MenuItemRef menuNewCollectionForSelection(const QVariant& tag) { return callersTag("New Collection From Selection", tag); }
// From here to menuRefresh the last argument is the command a view's handler compares with; a
// changed spelling has to be changed there too.
MenuItemRef menuSearchWebForMetadata(const QVariant& tag) { return withKey("Search Metadata On Web", tag, "webmeta"); }
MenuItemRef menuSearchWebForCover(const QVariant& tag) { return withKey("Search Cover On Web", tag, "webcover"); }
MenuItemRef menuSearchWeb(const QVariant& tag) { return withKey("Search On Web", tag, "searchweb"); }
MenuItemRef menuSearchWikipedia(const QVariant& tag) { return withKey("Search On Wikipedia", tag, "searchwikipedia"); }
MenuItemRef menuSearchImageOnWeb(const QVariant& tag) { return withKey("Search Image On Web", tag, "searchweb_image"); }
MenuItemRef menuFormImport(const QVariant& tag) { return withKey("Import Form", tag, "import"); }
MenuItemRef menuFormExport(const QVariant& tag) { return withKey("Export Form", tag, "export"); }
MenuItemRef menuRefresh(const QVariant& tag) { return withKey("Refresh", tag, "refresh"); }
MenuItemRef menuReviewEdit(const QVariant& tag) { return withKeyAsText("Edit Reviews", tag, "editReview"); }
MenuItemRef menuReviewAdd(const QVariant& tag) { return withKeyAsText("Add Review", tag, "addreview"); }

// ---- Copy, export-picture and collection submenus

MenuItemRef menuCopySelectionToLibrary(const QVariant& tag)
{
    MenuItemRef item = MenuItem::create(localizedText(QStringLiteral("Application Library")), tag);
    item->icon = iconAppLibrary();
    return item;
}

MenuItemRef menuCopySelectionToFolder(const QVariant& tag)
{
    return MenuItem::create(localizedText(QStringLiteral("Folder On Disk As")), tag);
}

MenuItemRef menuCopySelectionToDropbox(const QVariant& tag)
{
    // A product name, so it is not looked up in the text table.
    MenuItemRef item = MenuItem::create(QStringLiteral("Dropbox"), tag);
    item->icon = iconDropbox();
    return item;
}

MenuItemRef menuCopySelectionToGoogleDrive(const QVariant& tag)
{
    MenuItemRef item = MenuItem::create(QStringLiteral("Google Drive"), tag);
    item->icon = iconGoogleDrive();
    return item;
}

MenuItemRef menuCopySelection(const AppBookRef& book, const QVariant&)
{
    MenuItemRef top = MenuItem::create(localizedText(QStringLiteral("Copy Selection To")));
    // Without a book nothing is known about where it is stored, so the library entry is left out,
    // just as for a book already in the library.
    if (book && !book->isStoredInLibrary())
        top->append(menuCopySelectionToLibrary(QStringLiteral("copyToAppLib")));
    // The parent carries the same tag as its first child, so both stand for a copy of the plain
    // files.
    MenuItemRef folder = menuCopySelectionToFolder(QStringLiteral("copyToDiskFolder"));
    folder->append(MenuItem::create(localizedText(QStringLiteral("Plain Book Files")), QStringLiteral("copyToDiskFolder")));
    folder->append(MenuItem::create(localizedText(QStringLiteral("Calibre Styled Folder")), QStringLiteral("copyToCalibreFolder")));
    // The name is put in after the lookup, which lets a translation place it anywhere: a bundle
    // named Reader gives "Reader Styled Folder".
    folder->append(MenuItem::create(
        ZNTCoreLib::zntReplacedFirst(localizedText(QStringLiteral("^0 Styled Folder")), QStringLiteral("^0"),
                                     bundledApp().bundleName()),
        QStringLiteral("copyToAppFolder")));
    top->append(folder);
    top->append(MenuItem::separator());
    MenuItemRef cloud = MenuItem::create(localizedText(QStringLiteral("Cloud")));
    cloud->append(menuCopySelectionToDropbox(QStringLiteral("copyToDropbox")));
    cloud->append(menuCopySelectionToGoogleDrive(QStringLiteral("copyToGoogledrive")));
    top->append(cloud);
    return top;
}

MenuItemRef menuExportPicture(const QString& title, bool withPDF)
{
    MenuItemRef top = MenuItem::create(title.isEmpty() ? localizedText(QStringLiteral("Export")) : title);
    top->submenu = true;
    const auto add = [&](const char* text, const char* type) {
        // The label is shown as it stands and the handler works from the tag: choosing PNG
        // delivers Pair("export", "public.png"). PDF has the bare word in place of a type
        // identifier, so a handler has to treat it apart.
        top->append(MenuItem::create(QString::fromLatin1(text),
                                     Pair(QStringLiteral("export"), QString::fromLatin1(type)).toVariant()));
    };
    if (withPDF)
        add("PDF", "PDF");
    add("PNG", "public.png");
    add("JPEG", "public.jpeg");
    add("TIFF", "public.tiff");
    add("BMP", "com.microsoft.bmp");
    return top;
}

MenuItemRef menuAddToCollection(const QList<AppBookCollectionRef>& collections)
{
    MenuItemRef top = MenuItem::create(localizedText(QStringLiteral("Add To Collection")));
    top->submenu = true;
    for (const AppBookCollectionRef& collection : collections) {
        // Empty references and wrappers without a collection have no title to show. They are
        // skipped before the count below, so a list made up of them leaves the menu disabled.
        if (!collection || !collection->collection())
            continue;
        // The tag holds the wrapper, not the inner collection, so the handler must unpack an
        // AppBookCollection.
        top->append(MenuItem::create(MenuItem::literal(collection->collection()->title()), objectVariant(collection)));
    }
    top->enabled = top->count() > 0;
    return top;
}

QList<AppBookCollectionRef> collectionsForMenu(const AppDatabaseRef& library)
{
    // No library gives an empty list, which menuAddToCollection turns into a disabled entry, so
    // callers need no check between the two.
    if (!library)
        return {};
    return LibraryCollections(*library).listOfCollections(QString(), BookDetail::Basic);
}

// ---- Convert Selection To

MenuItemRef menuConvertSelection(const AppBookRef& book)
{
    struct Target {
        const char* format;
        const char* text;
    };
    // Also the order of the entries when there is no book. Each candidate named further down must
    // have a row here, or textOf finds no label and the entry would be blank.
    static const Target kTargets[] = {
        {"epub", "Epub"}, {"azw3", "Kindle"}, {"odt", "Open Document Format"},
        {"rtf", "Rich Text"}, {"rtfd", "Rich Text Directory"}, {"html", "Html"},
    };
    const auto textOf = [](const QString& format) {
        for (const Target& t : kTargets)
            if (format == QLatin1String(t.format))
                return QString::fromLatin1(t.text);
        return QString();
    };

    MenuItemRef top = MenuItem::create(localizedText(QStringLiteral("Convert Selection To")));
    top->submenu = true;
    QStringList targets;
    if (!book) {
        for (const Target& t : kTargets)
            targets.append(QString::fromLatin1(t.format));
    } else {
        QStringList sources;
        for (const DBResourceFormatRef& record : book->availableFormats())
            if (record && record->format() != QLatin1String("???"))
                sources.append(record->format().toLower());
        // "htm" and "html" count as one format here, so a book that has an .htm file is not
        // offered a conversion to html.
        const auto has = [&](const QString& format) {
            if (format == QLatin1String("html"))
                return sources.contains(QLatin1String("html")) || sources.contains(QLatin1String("htm"));
            return sources.contains(format);
        };
        // Walks the formats in the book's order and collects what each can become, without
        // repeats. For htm and rtf: htm offers odt and rtfd; rtf offers odt, already listed, and
        // html, already present as htm; the result is odt, rtfd. A format with no branch, such as
        // pdf, adds nothing.
        for (const QString& source : sources) {
            QStringList candidates;
            if (source == QLatin1String("azw3") || source == QLatin1String("azw") || source == QLatin1String("mobi"))
                candidates = {QStringLiteral("epub")};
            else if (source == QLatin1String("epub"))
                candidates = {QStringLiteral("azw3")};
            else if (source == QLatin1String("odt"))
                candidates = {QStringLiteral("rtf"), QStringLiteral("rtfd"), QStringLiteral("html")};
            else if (source == QLatin1String("rtf") || source == QLatin1String("rtfd"))
                candidates = {QStringLiteral("odt"), QStringLiteral("html")};
            else if (source == QLatin1String("html") || source == QLatin1String("htm"))
                candidates = {QStringLiteral("odt"), QStringLiteral("rtfd")};
            for (const QString& candidate : candidates)
                if (!has(candidate) && !targets.contains(candidate))
                    targets.append(candidate);
        }
    }
    for (const QString& target : targets)
        top->append(MenuItem::create(textOf(target), Pair(QStringLiteral("convert"), target).toVariant()));
    // A book with both epub and azw3 ends here with no targets, since each would only convert to
    // the other, and the entry is disabled.
    top->enabled = top->count() > 0;
    return top;
}

// ---- Citation styles

MenuItemRef menuCitations(const MenuItemRef& given)
{
    MenuItemRef item = given ? given : MenuItem::create(localizedText(QStringLiteral("List Of References From Selection With Style")));
    item->submenu = true;
    // The listing may arrive after the menu is gone. A weak reference lets the item die with its
    // menu, while a strong one would keep it alive until the callback had run.
    const std::weak_ptr<MenuItem> weak = item;
    // Filled once the styles are listed; the listing itself is asked for
    // elsewhere (never on the way to the first window).
    CitationStyles::shared().onceListed(QCoreApplication::instance(), [weak](const QList<CitationStyle>& styles) {
        const MenuItemRef target = weak.lock();
        if (!target)
            return;
        for (const CitationStyle& style : styles) {
            // The identifier becomes the tag, which pp_newCitationRequired reads back when the
            // entry is chosen.
            MenuItemRef entry = MenuItem::create(localizedText(style.name), style.identifier);
            entry->actionHandler = &pp_newCitationRequired;
            target->append(entry);
        }
        // The item may already have been turned into a menu by then, so it is rebuilt once, after
        // all styles are in.
        target->rebuildMenu();
    });
    return item;
}

bool pp_newCitationRequired(MenuItem& entry)
{
    // The Option key is read at the moment of choice, so this must run directly from the menu
    // action and not be deferred.
    const Pair data(entry.tag, ZNTPlatform::optionKeyDown());
    if (AppShell* shell = AppShell::instance())
        if (ZNTCoreNotificationLib::ZNTNotificationCenter* centre = shell->notificationCenter())
            centre->notify(QStringLiteral("refsListCreationRequired"),
                           QVariant::fromValue(entry.weak_from_this().lock()), data.toVariant());
    return true;
}

// ---- Read and Buy

MenuItemRef menuReadBook(const QVariant& value) { return readOrBuy(value, "Read ^0", "readbook"); }
MenuItemRef menuBuyBook(const QVariant& value) { return readOrBuy(value, "Buy ^0", "buybook"); }

} // namespace AppMenuResources
