// The two navigation toolbars: their items in order, with and without a
// table of contents and an archive consumer, and what each item carries.
#include "ui/shared/NavigationToolbars.h"

#include "core/ZNTBundledArchiveConsumer.h"
#include "core/ZNTException.h"
#include "ebook/record/ZNTEBook.h"
#include "ebook/viewer/ZNTEBookRenderer.h"
#include "ebook/viewer/ZNTEBookViewer.h"
#include "ui/shared/ToolbarReader.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

using namespace ZNTEBookLib;
using Kind = ToolbarReader::ToolKind;

namespace {

// Gives the viewer a renderer that draws nothing: the answers are fixed, apart from the book it
// was last given and the contents switch.
class StandInRenderer final : public ZNTEBookRenderer {
public:
    bool canRenderBook(const std::shared_ptr<ZNTEBook>&) const override { return true; }
    std::shared_ptr<ZNTEBook> book() const override { return mBook; }
    void setBook(const std::shared_ptr<ZNTEBook>& book) override { mBook = book; }
    bool renderPage(qint64) override { return false; }
    QColor backgroundColor() const override { return Qt::white; }
    void setBackgroundColor(const QColor&) override {}
    qint64 renderMode() const override { return 0; }
    void setRenderMode(qint64) override {}
    QList<qint64> renderModes() const override { return {0}; }
    bool canDisplayTOC() const override { return toc; }
    void showTOC(bool) override {}
    quint32 renderedPageNumber() const override { return 0; }
    // Public and off by default. A test sets it before the toolbar is built, as it decides whether
    // the contents toggle is expected.
    bool toc = false;

private:
    std::shared_ptr<ZNTEBook> mBook;
};

// "name:kind:tag:icon?:help" per item.
QStringList describe(const ToolbarReader& toolbar)
{
    // Indexed by the number of the kind, so the names must stand in the order of the ToolKind
    // values; a kind inserted there without a name here would shift the names or read past the
    // end.
    static const char* kinds[] = {"push", "toggle", "dropdown", "fixed", "flexible"};
    QStringList rows;
    for (QAction* item : toolbar.items()) {
        const Kind kind = ToolbarReader::kindOf(item);
        QString row = item->objectName() + QLatin1Char(':') + QLatin1String(kinds[int(kind)]);
        // Spaces end after their kind, so an unnamed fixed space reads ":fixed". Other items add
        // tag, icon mark and help.
        if (kind != Kind::FixedSpace && kind != Kind::FlexibleSpace)
            row += QLatin1Char(':') + item->data().toString() + (item->icon().isNull() ? QStringLiteral(":-") : QStringLiteral(":i"))
                   + QLatin1Char(':') + item->toolTip();
        rows.append(row);
    }
    return rows;
}

// A package reader's extractor that holds a package to unpack, or (a PDF's,
// a text's) none.
class StandInExtractor final : public ZNTArchiveLib::ZNTBundledArchiveExtractor {
public:
    explicit StandInExtractor(bool package) : mPackage(package) {}
    QStringList list() override { return {}; }
    FolderItem extract(const FolderItem&, const QString&) override { return {}; }
    std::optional<QByteArray> extract(const QString&) override { return std::nullopt; }
    FolderItem extractAll(const FolderItem&) override { return {}; }
    FolderItem source() const override { return FolderItem(QStringLiteral("/books/a")); }
    void setSource(const FolderItem&) override {}
    QStringList supportedFormats() const override { return {}; }
    // The one answer that varies between rows: it separates a reader with a package to unpack from
    // one without.
    bool unpacksWhole() const override { return mPackage; }

private:
    bool mPackage;
};

// The last field is empty, so these buttons have no help. QAction::toolTip() falls back to the
// action's text when none is set, so the text must be empty too.
const QStringList kPages = {
    QStringLiteral("ToolItemFirstPage:push:go_first:i:"), QStringLiteral("ToolItemPrevPage:push:go_prev:i:"),
    QStringLiteral("ToolItemNextPage:push:go_next:i:"), QStringLiteral("ToolItemLastPage:push:go_last:i:")};

} // namespace

TEST(NavigationToolbars, TheReaderToolbarFollowsTheBook)
{
    // Four cases, because having an archive consumer is not enough for the unpack button: the
    // consumer may lack an extractor, or its extractor may hold no package.
    enum class Reader { none, withoutExtractor, noPackage, package };
    struct Row {
        const char* why;
        bool toc;
        Reader archive;
        QStringList expected;
    };
    const QStringList tocItems = {QStringLiteral("ToolItemTOC:toggle:showTOC:i:Show/Hide Table Of Contents"),
                                  QStringLiteral(":fixed")};
    const QStringList unpackItems = {QStringLiteral(":fixed"),
                                     QStringLiteral("ToolItemExportToFolder:push:unpack:i:Unpack To Folder")};
    // Each optional group brings its own fixed space on the side facing the page buttons, so the
    // toolbar neither starts nor ends with a gap when a group is absent.
    const Row rows[] = {
        {"neither", false, Reader::none, kPages},
        {"contents", true, Reader::none, tocItems + kPages},
        {"a package", false, Reader::package, kPages + unpackItems},
        {"both", true, Reader::package, tocItems + kPages + unpackItems},
        {"a package reader that holds no package (a PDF's, a text's)", false, Reader::noPackage, kPages},
        {"a package reader without its extractor", true, Reader::withoutExtractor, tocItems + kPages},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The viewer gets a plain pointer to the renderer, so the renderer is declared first and
        // outlives it.
        StandInRenderer renderer;
        renderer.toc = r.toc;
        ZNTEBookViewer viewer(&renderer);
        auto book = std::make_shared<ZNTEBook>();
        // A default-made consumer has no extractor, while create() is handed one. For Reader::none
        // the book keeps no consumer at all.
        if (r.archive == Reader::withoutExtractor)
            book->setArchiveConsumer(std::make_shared<ZNTArchiveLib::ZNTBundledArchiveConsumer>());
        else if (r.archive != Reader::none)
            book->setArchiveConsumer(ZNTArchiveLib::ZNTBundledArchiveConsumer::create(
                std::make_shared<StandInExtractor>(r.archive == Reader::package)));
        // The book, with its consumer, has to be in the viewer before the toolbar is set up; a
        // viewer without a book makes the setup throw.
        viewer.setBook(book);
        ToolbarReader toolbar;
        AppLocalization::setupNavToolbarForBookReading(&toolbar, &viewer);
        EXPECT_EQ(describe(toolbar), r.expected);
        // Rows without contents skip this block; describe() has already checked whether the item
        // should be there.
        if (QAction* toc = toolbar.itemNamed(QStringLiteral("ToolItemTOC"))) {
            EXPECT_TRUE(toc->isCheckable());
            EXPECT_FALSE(toc->isChecked()) << "starts not pushed";
            // Triggering a checkable action flips it, which shows that the button keeps its pushed
            // state by itself.
            toc->trigger();
            EXPECT_TRUE(toc->isChecked());
        }
        for (QAction* item : toolbar.items())
            EXPECT_TRUE(item->isEnabled());
    }
}

TEST(NavigationToolbars, TheWebToolbarHasSixItemsAndOneDropDown)
{
    ToolbarReader toolbar;
    AppLocalization::setupNavToolbarForWebBrowsing(&toolbar);
    const QStringList web = kPages + QStringList{QStringLiteral(":flexible"), QStringLiteral("ToolItemHistory:dropdown:go_history:i:")};
    EXPECT_EQ(describe(toolbar), web);
    QAction* history = toolbar.dropDownButton();
    // The checks that follow dereference the button, so a missing one ends the test here.
    ASSERT_TRUE(history);
    EXPECT_EQ(history->objectName(), QStringLiteral("ToolItemHistory"));
    EXPECT_EQ(history->menu(), nullptr) << "no menu until the window attaches one";
    // value(0) gives an invalid size for an icon without sizes, so that case fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(toolbar.itemNamed(QStringLiteral("ToolItemFirstPage"))->icon().availableSizes().value(0), QSize(32, 32));

    // Nothing without a toolbar or a viewer; a viewer without a book fails
    // after the four page buttons.
    AppLocalization::setupNavToolbarForWebBrowsing(nullptr);
    ToolbarReader reader;
    AppLocalization::setupNavToolbarForBookReading(&reader, nullptr);
    // Staying empty matters twice: it shows that the call without a viewer added nothing, and it
    // lets the same toolbar serve the failing call below.
    EXPECT_TRUE(reader.items().isEmpty());
    StandInRenderer renderer;
    ZNTEBookViewer noBook(&renderer);
    EXPECT_THROW(AppLocalization::setupNavToolbarForBookReading(&reader, &noBook), ZNTCoreLib::ZNTException);
    // The buttons added before the exception stay on the toolbar; nothing is rolled back. The
    // renderer's contents switch is off here, so no toggle stands before them.
    EXPECT_EQ(describe(reader), kPages);
}
