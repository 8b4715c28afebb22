/*
 * Fills a ToolbarReader by appending buttons and spaces in the order they are to appear, once for
 * reading a book and once for web browsing. Both routines take their page buttons from
 * appendPageButtons, so a command keeps the same name and tag in either window, and both get their
 * pictures through toolIcon. Nothing is removed first, so filling the same toolbar twice appends
 * everything twice.
 */
#include "ui/shared/NavigationToolbars.h"

#include "base/LocalizedText.h"
#include "base/ZNTBundledApp.h"
#include "core/ZNTException.h"
#include "core/gui/PictureFile.h"
#include "core/gui/PictureUtilities.h"
#include "ebook/record/ZNTEBook.h"
#include "ebook/viewer/ZNTEBookViewer.h"
#include "ui/shared/ToolbarReader.h"

using Kind = ToolbarReader::ToolKind;

namespace AppLocalization {
namespace {

// Falls back to a null image at two points, when the resource is not found and when its file
// yields no picture, so the scaling step never receives a null one.
QImage toolIcon(const char* name)
{
    const FolderItem file = ZNTApplicationLib::ZNTBundledApp::shared().resource(QString::fromLatin1(name),
                                                                                QStringLiteral("png"), QString());
    const QImage picture = file.isNull() ? QImage() : ZNTCoreLib::zntPictureFromFile(file.path());
    return picture.isNull() ? QImage() : ZNTCoreLib::zntPictureScaled(picture, 32, 32);
}

// The four page buttons both toolbars share.
void appendPageButtons(ToolbarReader* toolbar)
{
    // The order of the rows is the order on the toolbar. The icon is a column of its own because
    // it can't be derived from the tag: go_prev goes with goprevious.
    static const struct {
        const char* name;
        const char* tag;
        const char* icon;
    } buttons[] = {
        {"ToolItemFirstPage", "go_first", "gofirst"},
        {"ToolItemPrevPage", "go_prev", "goprevious"},
        {"ToolItemNextPage", "go_next", "gonext"},
        {"ToolItemLastPage", "go_last", "golast"},
    };
    for (const auto& b : buttons)
        toolbar->appendButton(Kind::PushButton, QString::fromLatin1(b.name), QString::fromLatin1(b.tag), toolIcon(b.icon));
}

} // namespace

void setupNavToolbarForBookReading(ToolbarReader* toolbar, const ZNTEBookLib::ZNTEBookViewer* viewer)
{
    if (!toolbar || !viewer)
        return;
    // The space is appended together with the contents button, so a book without a table of
    // contents starts directly with the page buttons.
    if (viewer->hasTOC()) {
        toolbar->appendButton(Kind::ToggleButton, QStringLiteral("ToolItemTOC"), QStringLiteral("showTOC"),
                              toolIcon("booktoc"), localizedText("Show/Hide Table Of Contents"));
        toolbar->appendSpace(Kind::FixedSpace);
    }
    appendPageButtons(toolbar);
    const auto book = viewer->book();
    if (!book)
        throw ZNTCoreLib::ZNTException(-1, QStringLiteral("The reader's viewer holds no book"));
    // Only a package has files to unpack: a PDF's or a text's reader (whose
    // file has a package reader all the same) would always fail.
    if (const auto consumer = book->archiveConsumer(); consumer && consumer->unpacksWhole()) {
        // This gap too depends on the button after it: without unpacking, the toolbar ends at the
        // last page button.
        toolbar->appendSpace(Kind::FixedSpace);
        toolbar->appendButton(Kind::PushButton, QStringLiteral("ToolItemExportToFolder"), QStringLiteral("unpack"),
                              toolIcon("unpack"), localizedText("Unpack To Folder"));
    }
}

void setupNavToolbarForWebBrowsing(ToolbarReader* toolbar)
{
    if (!toolbar)
        return;
    appendPageButtons(toolbar);
    toolbar->appendSpace(Kind::FlexibleSpace);
    toolbar->appendButton(Kind::DropDownButton, QStringLiteral("ToolItemHistory"), QStringLiteral("go_history"),
                          toolIcon("history"));
}

} // namespace AppLocalization
