// The import pane's menus: which options are enabled for a selection, the
// conversion targets offered, and the context menu of a row.
#include "ui/import/BooksImportMenuRules.h"

#include "core/Pair.h"
#include "core/Variant.h"
#include "ui/shared/AppMenuResources.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include "MenuCaptions.h"

#include <gtest/gtest.h>

namespace {

using namespace BooksImportMenuRules;

// Each test gets a fixture of its own, so the files one test writes cannot turn up in another's
// menus. QTemporaryDir removes the folder when the fixture is destroyed.
class ImportMenus : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running, so no test builds paths in a
    // folder that could not be made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // An item read from files of those names (made empty in the folder).
    DBResourceForImportRef itemWithFiles(const QStringList& names, bool create = true)
    {
        // With create false the paths are listed but nothing is written, which is how
        // ContextMenuOfARow gets an item whose files are gone.
        QList<FolderItem> files;
        for (const QString& name : names) {
            const QString path = folder.filePath(name);
            if (create)
                writeFile(path, "book");
            files.append(FolderItem(path));
        }
        // The first name doubles as the title. value(0) gives an empty string for an empty list,
        // where an index would be out of range.
        auto item = std::make_shared<DBResourceForImport>(names.value(0));
        item->setMetadataSourceType(QStringLiteral("FILE"));
        item->setFilesList(files);
        return item;
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(ImportMenus, OptionsFollowTheSelection)
{
    ShownItem plain;
    ShownItem reviewedPdfForCitation;
    reviewedPdfForCitation.hasReviews = true;
    reviewedPdfForCitation.isPDF = true;
    reviewedPdfForCitation.suitsCitationData = true;

    const QStringList tags = {"editmulti", "merge", "webcover", "webmeta", "searchweb", "addreview",
                              "editReview", "pdfmetaextractor", "citationdata_edit", "delete"};
    struct Row {
        const char* why;
        Selection selection;
        bool button;
        // Matched to tags by position alone: a new tag needs a value at the same place in every
        // row below.
        QList<bool> rules;                           // in the order of tags
    };
    // The count and the shown items are separate inputs. With two rows and one shown item, merge
    // is on and the web entries are off, while editReview and pdfmetaextractor still follow that
    // item. Citation data is off even though the item suits it. With two shown items those two go
    // off as well, although the first item has reviews and is a PDF.
    const Row rows[] = {
        {"nothing selected", {0, {}}, false, {true, false, false, false, false, false, false, false, false, true}},
        {"one row", {1, {plain}}, true, {true, false, true, true, true, true, false, false, false, true}},
        {"one row with reviews, a PDF, fit for citations", {1, {reviewedPdfForCitation}}, true,
         {true, false, true, true, true, true, true, true, true, true}},
        {"two rows, the form on the current one", {2, {reviewedPdfForCitation}}, true,
         {true, true, false, false, false, false, true, true, false, true}},
        {"two rows edited together", {2, {reviewedPdfForCitation, plain}}, true,
         {true, true, false, false, false, false, false, false, false, true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const OptionsStates states = optionsStates(r.selection);
        EXPECT_EQ(states.button, r.button);
        for (qsizetype i = 0; i < tags.size(); ++i) {
            SCOPED_TRACE(tags[i].toStdString());
            EXPECT_EQ(states.rules.value(tags[i]), r.rules[i]);
            // The pane sets every entry as its rule says.
            EXPECT_EQ(states.enabled(tags[i]), r.rules[i]);
        }
    }
    // A count without shown items is enough for the rules that depend only on the number of rows:
    // two rows allow a merge, one row allows a cover search. A tag no rule knows is disabled.
    EXPECT_TRUE(optionsStates({2, {}}).enabled(QStringLiteral("merge")));
    EXPECT_TRUE(optionsStates({1, {}}).enabled(QStringLiteral("webcover")));
    EXPECT_FALSE(optionsStates({1, {}}).enabled(QStringLiteral("no such entry")));
    EXPECT_FALSE(optionsStates({0, {}}).conversion) << "no row: the entry is only disabled";
}

TEST_F(ImportMenus, ConversionTargetsOfTheSelection)
{
    struct Row {
        const char* why;
        int rows;
        QStringList files;
        // In the order the menu lists them, since the captions are compared as a list.
        QStringList targets;                         // empty: the entry is disabled
    };
    const QStringList all = {"Epub", "Kindle", "Open Document Format", "Rich Text", "Rich Text Directory", "Html"};
    // A format the item already has is not offered again: EPUB alone leads to Kindle, and with an
    // AZW3 beside it nothing is left. For ODT and HTM the two Rich Text targets remain, so an .htm
    // file counts as Html. Two rows get every target, whatever files the described item has.
    const Row rows[] = {
        {"EPUB", 1, {"a.epub"}, {"Kindle"}},
        {"EPUB and AZW3", 1, {"b.epub", "b.azw3"}, {}},
        {"RTF", 1, {"c.rtf"}, {"Open Document Format", "Html"}},
        {"ODT and HTM", 1, {"d.odt", "d.htm"}, {"Rich Text", "Rich Text Directory"}},
        {"a PDF alone", 1, {"e.pdf"}, {}},
        {"two rows", 2, {"f.epub"}, all},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const DBResourceForImportRef item = itemWithFiles(r.files);
        const OptionsStates states = optionsStates({r.rows, {describe(*item)}});
        // The entry is there even when it has no targets, as for the PDF alone; only a selection
        // of no rows leaves it null. The lines below dereference it, hence the fatal check.
        ASSERT_TRUE(states.conversion);
        EXPECT_EQ(states.conversion->tag.toString(), QStringLiteral("conversion_anchor"));
        EXPECT_EQ(captions(states.conversion), r.targets);
        EXPECT_EQ(states.enabled(QStringLiteral("conversion_anchor")), !r.targets.isEmpty());
        for (const MenuItemRef& entry : states.conversion->children())
            EXPECT_EQ(entry->tag.value<Pair>().left.toString(), QStringLiteral("convert"));
    }
}

TEST_F(ImportMenus, ContextMenuOfARow)
{
    // The captions come from the same factories the menu uses, so a reworded entry does not fail
    // this test; only the choice and the order of entries can.
    const QString editEntry = AppMenuResources::menuEditBook(QVariant())->plainText();
    const QString showOnDisk = AppMenuResources::menuShowOnDisk(QVariant())->plainText();
    const QString showUrl = AppMenuResources::menuShowWebInfo(QVariant())->plainText();
    const QString import = AppMenuResources::menuImportInLibrary(QVariant())->plainText();
    const QString convert = AppMenuResources::menuConvertSelection(nullptr)->plainText();
    const QString remove = AppMenuResources::menuDelete(QVariant())->plainText();
    const QStringList tail = {import, "-", convert, "-", remove};

    const DBResourceForImportRef oneFile = itemWithFiles({"one.epub"});
    const DBResourceForImportRef twoFiles = itemWithFiles({"two.epub", "two.pdf"});
    const DBResourceForImportRef missing = itemWithFiles({"gone.epub"}, false);
    auto web = std::make_shared<DBResourceForImport>(QStringLiteral("Web"));
    web->setMetadataSourceType(QStringLiteral("WEB"));
    // The first address is the one the menu must carry; the second is there to show that it is
    // passed over.
    web->setUrls({QStringLiteral("https://example.org/book"), QStringLiteral("http://example.org/other")});
    auto cloud = std::make_shared<DBResourceForImport>(QStringLiteral("Cloud"));
    cloud->setMetadataSourceType(QString(DBResourceForImport::kDropbox));
    // An ftp address is no page to open, so this item gets no middle entry although it has a URL.
    cloud->setUrls({QStringLiteral("ftp://example.org/book.epub")});

    struct Row {
        const char* why;
        DBResourceForImportRef item;
        QStringList middle;                          // between the edit entry and "Import"
    };
    const Row rows[] = {
        {"one file on disk", oneFile, {"-", showOnDisk}},
        {"two files on disk", twoFiles, {"-", showOnDisk}},
        {"files that are gone: no disk entry", missing, {}},
        {"a web item: its first address", web, {"-", showUrl}},
        {"an address that is no web page's: nothing to show", cloud, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const MenuItemRef menu = contextMenu(r.item);
        ASSERT_TRUE(menu);
        EXPECT_EQ(captions(menu), QStringList{editEntry} + r.middle + tail);
        // The tag must lead back to the very item given, not to an equal copy, or edits would miss
        // the row.
        EXPECT_EQ(variantObject<DBResourceForImport>(menu->child(0)->tag), r.item) << "editing shows the row's item";
    }

    // Child 2 is the first entry after the edit entry and the separator. For one file it carries
    // the file itself and has no submenu; for two it opens a submenu with one child per file, in
    // the order of the files and captioned by extension.
    const MenuItemRef single = contextMenu(oneFile)->child(2);
    EXPECT_EQ(single->tag.value<FolderItem>().path(), folder.filePath(QStringLiteral("one.epub")));
    EXPECT_EQ(single->count(), 0);
    const MenuItemRef several = contextMenu(twoFiles)->child(2);
    EXPECT_EQ(captions(several), QStringList({"EPUB", "PDF"}));
    EXPECT_EQ(several->child(1)->tag.value<FolderItem>().path(), folder.filePath(QStringLiteral("two.pdf")));
    const Pair address = contextMenu(web)->child(2)->tag.value<Pair>();
    EXPECT_EQ(address.left.toString(), QStringLiteral("showurl"));
    EXPECT_EQ(address.right.toString(), QStringLiteral("https://example.org/book"));
    // No item gives no menu, not an empty one.
    EXPECT_FALSE(contextMenu(nullptr));
}
