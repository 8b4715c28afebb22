// The shared builders of menu entries: single items, the copy, picture
// export, collection and convert submenus, Read and Buy.
#include "base/ZNTBundledApp.h"
#include "core/Pair.h"
#include "core/Variant.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"
#include "ebook/record/ZNTEBook.h"
#include "support/TestSupport.h"
#include "ui/shared/AppMenuResources.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace AppMenuResources;

namespace {

// A book with the given formats, the first the main one; in the library
// (library-relative locations) or outside it (absolute paths).
AppBookRef book(const QString& title, const QStringList& formats, bool inLibrary = true)
{
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    auto result = std::make_shared<AppBook>(record);
    // The list's order becomes the order of the formats on the book, and the convert test relies
    // on it: "htm" then "odt" expects another list than "odt" then "htm".
    for (const QString& format : formats) {
        auto row = std::make_shared<DBResourceFormat>();
        row->setFormat(format);
        // The paths are mere text and no file is made at them: "In" with "epub" gives
        // "Books/In.epub" inside the library and "/srv/books/In.epub" outside it.
        const QString path = inLibrary ? QStringLiteral("Books/%1.%2").arg(title, format)
                                       : QStringLiteral("/srv/books/%1.%2").arg(title, format);
        // The kind of the location changes together with the path, so a book is either relative in
        // both or absolute in both. The copy test needs this pairing to tell the two sorts of book
        // apart.
        row->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(
            path.toUtf8(), inLibrary ? DBLocation::libraryRelativeKind() : QString(ZNTCoreLib::ZNTDataReference::kPathType)));
        result->addFormat(row);
    }
    return result;
}

// Gives the texts one level deep, in menu order. A separator shows up as "-", so a comparison also
// fixes where the separators stand; the entries of a nested submenu need a call of their own on
// that child.
QStringList texts(const MenuItemRef& item)
{
    QStringList out;
    for (const MenuItemRef& child : item->children())
        out.append(child->text);
    return out;
}

QString pairText(const QVariant& tag)
{
    // A tag of another shape turns into a marker text, so a wrong tag fails the comparison with a
    // readable message. A pair of "export" and "PDF" reads "export=PDF".
    if (!Pair::isPair(tag))
        return QStringLiteral("<no pair>");
    const Pair pair = tag.value<Pair>();
    return pair.left.toString() + QLatin1Char('=') + pair.right.toString();
}

} // namespace

TEST(MenuResources, SingleItemsTakeTheirTagByShape)
{
    // An invalid variant stands for a caller that passes no argument. It is also the expected tag
    // where a builder has no default key of its own.
    const QVariant none;
    const QVariant five(5);
    const QVariant text(QStringLiteral("mine"));
    struct Row {
        const char* why;
        MenuItemRef item;
        const char* text;
        QVariant tag;
    };
    // The rows tell three treatments of the argument apart: kept as it is, even when invalid;
    // replaced by a default key only when invalid; or turned into text. The number 5 shows the
    // difference: menuSearchWeb keeps it as a number, while menuReviewEdit makes it the text "5".
    // In menuEditBook the text "editmulti" also changes the caption, and other arguments leave the
    // caption alone.
    const Row rows[] = {
        {"caller's tag keeps none", menuShowOnDisk(none), "Show On Disk", none},
        {"caller's tag keeps a number", menuShowSummary(five), "Show Summary", five},
        {"default key for none", menuSearchWeb(none), "Search On Web", QStringLiteral("searchweb")},
        {"default key keeps a text", menuSearchWeb(text), "Search On Web", text},
        {"default key keeps the number 5", menuSearchWeb(five), "Search On Web", five},
        {"metadata default", menuSearchWebForMetadata(none), "Search Metadata On Web", QStringLiteral("webmeta")},
        {"cover default", menuSearchWebForCover(none), "Search Cover On Web", QStringLiteral("webcover")},
        {"image default", menuSearchImageOnWeb(none), "Search Image On Web", QStringLiteral("searchweb_image")},
        {"form import default", menuFormImport(none), "Import Form", QStringLiteral("import")},
        {"refresh default", menuRefresh(none), "Refresh", QStringLiteral("refresh")},
        {"key as text for none", menuReviewEdit(none), "Edit Reviews", QStringLiteral("editReview")},
        {"key as text: 5 becomes \"5\"", menuReviewEdit(five), "Edit Reviews", QStringLiteral("5")},
        {"add review default", menuReviewAdd(none), "Add Review", QStringLiteral("addreview")},
        {"editmulti", menuEditBook(QStringLiteral("editmulti")), "Edit Metadata for Selection...", QStringLiteral("editmulti")},
        {"another text", menuEditBook(text), "Edit Book Metadata...", text},
        {"no argument", menuEditBook(none), "Edit Book Metadata...", none},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.item->text, QString::fromUtf8(r.text));
        EXPECT_TRUE(variantEquals(r.item->tag, r.tag));
        // Comparing the types as well pins down the stored form, so a number 5 cannot pass where
        // the text "5" is expected, however variantEquals treats the two.
        EXPECT_EQ(r.item->tag.metaType(), r.tag.metaType());
        EXPECT_TRUE(r.item->enabled);
        EXPECT_EQ(r.item->count(), 0);
        EXPECT_TRUE(r.item->icon.isNull());
    }
    EXPECT_EQ(menuDelete(QStringLiteral("delete"))->keySequence(), QKeySequence(Qt::Key_Delete));
    const AppBookRef dune = book(QStringLiteral("Dune"), {QStringLiteral("epub")});
    // A book wrapped as a variant must not be mistaken for a command text, so the caption stays
    // the one for a single book.
    const MenuItemRef edit = menuEditBook(objectVariant(dune));
    EXPECT_EQ(edit->text, QStringLiteral("Edit Book Metadata..."));
    // Comparing shared pointers compares addresses: the tag has to lead back to this very book,
    // and an equal copy would fail.
    EXPECT_EQ(variantObject<AppBook>(edit->tag), dune);
}

TEST(MenuResources, MenuIconsAreTwentyPixelsSquare)
{
    // The picture is twice as wide as high, so fitting it into 20 by 20 halves it to 20 by 10. The
    // 10 spare rows are split into 5 above and 5 below, which puts the drawing in rows 5 to 14.
    // Row 2 must therefore be transparent, row 5 is the first red one and row 10 lies well inside.
    QImage wide(40, 20, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const QImage icon = imageToMenuIcon(wide);
    ASSERT_EQ(icon.size(), QSize(20, 20));
    EXPECT_EQ(qAlpha(icon.pixel(10, 2)), 0) << "above the drawing";
    EXPECT_EQ(icon.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(icon.pixelColor(10, 5), QColor(Qt::red)) << "drawn 20 by 10, five pixels from the top";
    QImage square(20, 20, QImage::Format_ARGB32);
    square.fill(Qt::blue);
    // Equal addresses mean that both images share one block of pixels, so a picture that already
    // has the right size must come back without being redrawn or copied.
    EXPECT_EQ(imageToMenuIcon(square).constBits(), square.constBits()) << "the same picture";
    // A null image stays null and does not become an empty 20 by 20 square.
    EXPECT_TRUE(imageToMenuIcon(QImage()).isNull());
    for (const QImage& resource : {iconDropbox(), iconGoogleDrive(), iconEBooks(), iconPDFBooks(), iconComicBooks(),
                                   iconMail(), iconAppLibrary()})
        EXPECT_EQ(resource.size(), QSize(20, 20));
}

TEST(MenuResources, CopySelectionOffersTheLibraryOnlyForBooksOutsideIt)
{
    const MenuItemRef inside = menuCopySelection(book(QStringLiteral("In"), {QStringLiteral("epub")}, true));
    const MenuItemRef outside = menuCopySelection(book(QStringLiteral("Out"), {QStringLiteral("epub")}, false));
    const MenuItemRef noBook = menuCopySelection(AppBookRef());
    EXPECT_EQ(inside->text, QStringLiteral("Copy Selection To"));
    EXPECT_EQ(texts(inside), (QStringList{"Folder On Disk As", "-", "Cloud"}));
    // Without a book the menu is the same as for a book inside the library, so a missing book must
    // not bring up the library entry.
    EXPECT_EQ(texts(noBook), texts(inside));
    EXPECT_EQ(texts(outside), (QStringList{"Application Library", "Folder On Disk As", "-", "Cloud"}));
    // The library entry comes first and moves the others down by one, so child(0) is a different
    // command here than in the menu for the inside book.
    EXPECT_EQ(outside->child(0)->tag.toString(), QStringLiteral("copyToAppLib"));
    EXPECT_EQ(outside->child(0)->icon.size(), QSize(20, 20));

    const MenuItemRef folder = inside->child(0);
    EXPECT_EQ(folder->tag.toString(), QStringLiteral("copyToDiskFolder"));
    EXPECT_EQ(texts(folder), (QStringList{"Plain Book Files", "Calibre Styled Folder", "Folvane Styled Folder"}));
    // The first entry repeats the tag of the submenu that holds it, so both stand for the same
    // command.
    EXPECT_EQ(folder->child(0)->tag.toString(), QStringLiteral("copyToDiskFolder"));
    EXPECT_EQ(folder->child(2)->tag.toString(), QStringLiteral("copyToAppFolder"));
    EXPECT_FALSE(inside->child(1)->tag.isValid()) << "the separator has no tag";
    const MenuItemRef cloud = inside->child(2);
    EXPECT_EQ(texts(cloud), (QStringList{"Dropbox", "Google Drive"}));
    EXPECT_EQ(cloud->child(1)->tag.toString(), QStringLiteral("copyToGoogledrive"));
}

TEST(MenuResources, PictureExportOffersPdfOnlyWhenAsked)
{
    // An empty caption falls back to "Export"; the second menu below passes its own and must keep
    // it.
    const MenuItemRef plain = menuExportPicture(QString(), false);
    EXPECT_EQ(plain->text, QStringLiteral("Export"));
    EXPECT_EQ(texts(plain), (QStringList{"PNG", "JPEG", "TIFF", "BMP"}));
    // The tag pairs the command with the picture type, and the type is an identifier, not the
    // caption: "JPEG" carries "public.jpeg".
    EXPECT_EQ(pairText(plain->child(1)->tag), QStringLiteral("export=public.jpeg"));
    const MenuItemRef withPdf = menuExportPicture(QStringLiteral("Export Cover"), true);
    EXPECT_EQ(withPdf->text, QStringLiteral("Export Cover"));
    EXPECT_EQ(texts(withPdf), (QStringList{"PDF", "PNG", "JPEG", "TIFF", "BMP"}));
    EXPECT_EQ(pairText(withPdf->child(0)->tag), QStringLiteral("export=PDF"));
    // PDF goes in front, so the picture types move down by one: BMP is child 3 without PDF and
    // child 4 with it.
    EXPECT_EQ(pairText(withPdf->child(4)->tag), QStringLiteral("export=com.microsoft.bmp"));
}

TEST(MenuResources, CollectionsOfARealLibraryComeBySortText)
{
    // Declared before the library, so it is destroyed after this function's reference to the
    // library is gone; the folder is deleted by its destructor.
    QTemporaryDir folder;
    auto library = std::make_shared<AppDatabase>();
    // The rest of the test reads and writes through this connection, so a failure here has to end
    // it.
    ASSERT_TRUE(library->connect(AppDatabase::libraryConnector(FolderItem(folder.path()))));
    const auto add = [&](const char* title, const char* sort) {
        auto collection = std::make_shared<AppBookCollection>(QString::fromUtf8(title));
        // The sort text is set before the update, so that it is there when the collection is
        // stored.
        collection->collection()->setSort(QString::fromUtf8(sort));
        EXPECT_TRUE(LibraryCollections(*library).updateCollections(collection));
        return collection;
    };
    // An empty list still gives a menu, but a disabled one. The list is fetched again after the
    // additions below, since this one was read before them.
    EXPECT_FALSE(menuAddToCollection(collectionsForMenu(library))->enabled) << "no collections yet";
    // Titles and sort texts run in opposite directions: "Apple" sorts as "B" and "Zebra" as "A".
    // Ordering by title or by time of adding would put Apple first, so the expected list can only
    // come from the sort text.
    add("Apple", "B");
    const AppBookCollectionRef zebra = add("Zebra", "A");
    const MenuItemRef menu = menuAddToCollection(collectionsForMenu(library));
    EXPECT_EQ(menu->text, QStringLiteral("Add To Collection"));
    EXPECT_TRUE(menu->enabled);
    EXPECT_EQ(texts(menu), (QStringList{"Zebra", "Apple"}));
    const auto tagged = variantObject<AppBookCollection>(menu->child(0)->tag);
    // Stops here on a tag that holds no collection, because the next line dereferences it.
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->collection()->title(), QStringLiteral("Zebra"));
    EXPECT_TRUE(collectionsForMenu(AppDatabaseRef()).isEmpty());
}

TEST(MenuResources, ConvertSelectionOffersWhatTheBookLacks)
{
    struct Row {
        const char* why;
        QStringList formats;
        QStringList expected;
    };
    // Where a book has several formats, the expected list takes the targets of each in turn and
    // leaves out those the book has and those already listed. For "htm" then "odt", the first
    // gives Open Document (dropped, present) and Rich Text Directory; the second adds Rich Text,
    // while its Rich Text Directory is a repeat and its Html is present.
    const Row rows[] = {
        {"pdf only", {"pdf"}, {}},
        {"txt only", {"txt"}, {}},
        {"cbz only", {"cbz"}, {}},
        {"epub", {"epub"}, {"Kindle"}},
        {"mobi", {"mobi"}, {"Epub"}},
        {"azw", {"azw"}, {"Epub"}},
        {"azw3 and epub", {"azw3", "epub"}, {}},
        {"mobi and azw: one Epub", {"mobi", "azw"}, {"Epub"}},
        {"odt", {"odt"}, {"Rich Text", "Rich Text Directory", "Html"}},
        {"rtf", {"rtf"}, {"Open Document Format", "Html"}},
        {"rtfd", {"rtfd"}, {"Open Document Format", "Html"}},
        {"html", {"html"}, {"Open Document Format", "Rich Text Directory"}},
        {"htm then odt", {"htm", "odt"}, {"Rich Text Directory", "Rich Text"}},
        {"odt then htm", {"odt", "htm"}, {"Rich Text", "Rich Text Directory"}},
        {"unknown main format", {"???"}, {}},
        {"upper case", {"EPUB"}, {"Kindle"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const MenuItemRef menu = menuConvertSelection(book(QStringLiteral("B"), r.formats));
        EXPECT_EQ(menu->text, QStringLiteral("Convert Selection To"));
        EXPECT_EQ(texts(menu), r.expected);
        // The menu is enabled exactly when it has something to offer. In rows with an empty list
        // the loop below has nothing to check.
        EXPECT_EQ(menu->enabled, !r.expected.isEmpty());
        for (const MenuItemRef& target : menu->children())
            EXPECT_TRUE(pairText(target->tag).startsWith(QStringLiteral("convert=")));
    }
    // Without a book there are no formats to rule anything out, so the whole choice is offered, in
    // this fixed order.
    const MenuItemRef all = menuConvertSelection(AppBookRef());
    EXPECT_EQ(texts(all), (QStringList{"Epub", "Kindle", "Open Document Format", "Rich Text", "Rich Text Directory", "Html"}));
    EXPECT_TRUE(all->enabled);
    EXPECT_EQ(pairText(all->child(1)->tag), QStringLiteral("convert=azw3"));
}

TEST(MenuResources, ReadAndBuyNameTheBookOrDropThePlaceholder)
{
    const AppBookRef dune = book(QStringLiteral("Dune"), {QStringLiteral("epub")});
    const AppBookRef untitled = book(QString(), {QStringLiteral("epub")});
    // This title contains the placeholder mark itself. It has to come out unchanged, so the
    // inserted title must not be searched for placeholders again.
    const AppBookRef odd = book(QStringLiteral("A ^0 B"), {QStringLiteral("epub")});
    struct Row {
        const char* why;
        MenuItemRef item;
        const char* text;
    };
    // An empty title still counts as a book and leaves a pair of quotes, while a missing book
    // takes the quotes and the space before them away, leaving the bare word. A command text is
    // treated like a missing book as far as the caption goes.
    const Row rows[] = {
        {"read a book", menuReadBook(objectVariant(dune)), "Read \"Dune\""},
        {"buy a book", menuBuyBook(objectVariant(dune)), "Buy \"Dune\""},
        {"empty title", menuReadBook(objectVariant(untitled)), "Read \"\""},
        {"a title holding ^0", menuReadBook(objectVariant(odd)), "Read \"A ^0 B\""},
        {"no book", menuReadBook(QVariant()), "Read"},
        {"a command text", menuBuyBook(QStringLiteral("cmd")), "Buy"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        EXPECT_EQ(r.item->text, QString::fromUtf8(r.text));
    }
    const Pair tag = menuReadBook(objectVariant(dune))->tag.value<Pair>();
    EXPECT_EQ(tag.left.toString(), QStringLiteral("readbook"));
    EXPECT_EQ(variantObject<AppBook>(tag.right), dune);
    // Compares just the 8 characters of "buybook=", since what follows is the text form of a book
    // object, which the test leaves open.
    EXPECT_EQ(pairText(menuBuyBook(objectVariant(dune))->tag).left(8), QStringLiteral("buybook="));
    // Without a book the argument is passed on as the tag and no pair is built: an invalid one
    // stays invalid, and a command text stays that text.
    EXPECT_FALSE(menuReadBook(QVariant())->tag.isValid());
    EXPECT_EQ(menuBuyBook(QStringLiteral("cmd"))->tag.toString(), QStringLiteral("cmd"));
}
