/*
 * Pairs a list of offers with an embedded browser: a change of the active row loads that offer's
 * store page, and a title report from the browser refreshes the history buttons. displayDataFound
 * appends the rows and then selects row 0, and that selection starts the first page load through
 * the list's change handler. Painting reads the record back from the list item, so the view keeps
 * no offers of its own. The close button and a search without offers both end in pp_dismiss.
 */
#include "ui/web/WebServiceBuyItems.h"

#include "core/Variant.h"
#include "ui/controls/TopHeaderView.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/shared/PanelUtilsModalWindow.h"
#include "ui/web/WebBrowserView.h"
#include "ui/web/WebResultsList.h"

#include <QPainter>
#include <QTextLayout>

namespace {

QImage buyPicture(const char* name)
{
    return ZNTControlDrawing::resourcePicture(QString::fromUtf8(name), QStringLiteral("png"));
}

} // namespace

// Child positions are written for the size set first: the browser ends at 439 + 1097 = 1536 across
// and 48 + 878 = 926 down. A change of kSize needs these numbers changed with it.
WebServiceBuyItems::WebServiceBuyItems(QWidget* parent)
    : ZNTContainerControl(parent)
{
    using L = ZNTControlLocks;
    setObjectName(QStringLiteral("WebServiceBuyItems"));
    resize(kSize);
    ZNTControlLocks* locks = ZNTControlLocks::of(this);

    mHeader = new TopHeaderView(this);
    mHeader->setObjectName(QStringLiteral("TopHeaderView1"));
    mHeader->setGeometry(0, 0, 1536, 46);
    locks->setLocks(mHeader, L::left | L::top | L::right);

    // The history buttons in the header, the close button on the view itself.
    const auto iconButton = [](QWidget* parent, const char* name, QRect frame, const QImage& normal,
                               const QImage& pressed) {
        auto* button = new ZNTButtonIconView(parent);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(frame);
        button->setStyle(0);
        button->setIcons(normal, pressed);
        // The locks belong to the button's own parent, so the history buttons follow the header's
        // right edge and the close button follows the view's.
        ZNTControlLocks::of(parent)->setLocks(button, L::top | L::right);
        return button;
    };
    mButtonForward = iconButton(mHeader, "ZNTButtonForward", QRect(1443, 7, 32, 32), buyPicture("gonext"), QImage());
    // mBrowser is read when the button is pressed, not now, so this handler can be set before the
    // browser is created further down.
    mButtonForward->actionHandler = [this](QAction*) { mBrowser->nextPage(); };
    mButtonPrevious = iconButton(mHeader, "ZNTButtonPrevious", QRect(1402, 7, 32, 32), buyPicture("goprevious"), QImage());
    mButtonPrevious->actionHandler = [this](QAction*) { mBrowser->previousPage(); };
    mButtonClose = iconButton(this, "ZNTButtonClose", QRect(1502, 6, 25, 33), buyPicture("form_cancel-N"),
                              buyPicture("form_cancel-P"));
    mButtonClose->actionHandler = [this](QAction*) { pp_dismiss(); };

    mListResults = new WebResultsList(kRowHeight, this);
    mListResults->setObjectName(QStringLiteral("ListResults"));
    mListResults->setGeometry(0, 48, 438, 876);
    locks->setLocks(mListResults, L::left | L::top | L::bottom);
    mListResults->paintRowHandler = [this](QPainter& painter, const QSize& cell, qint64 row, bool selected) {
        pp_paintRow(painter, cell, row, selected);
    };
    mListResults->changeHandler = [this] {
        pp_displayOnlineBuyPage(variantObject<ZNTEBookLib::ZNTEBook>(mListResults->itemAt(mListResults->activeItemIndex())));
    };

    mBrowser = new WebBrowserView(this);
    mBrowser->setObjectName(QStringLiteral("WebBrowserView1"));
    mBrowser->setGeometry(439, 48, 1097, 878);
    locks->setLocks(mBrowser, L::left | L::top | L::right | L::bottom);
    mBrowser->titleChangedHandler = [this](const QString&) { pp_handleNavButtons(); };
    // Links to other schemes (a store application's, a file) are cancelled
    // by the browser; nothing is opened in their place.

    mButtonClose->raise();
}

void WebServiceBuyItems::displayDataFound(const QList<ZNTEBookLib::ZNTEBookRef>& books)
{
    // Nulls are dropped before the test for emptiness, so a list holding nothing but nulls
    // dismisses the view just as an empty one does.
    QList<ZNTEBookLib::ZNTEBookRef> offers;
    for (const ZNTEBookLib::ZNTEBookRef& book : books)
        if (book)
            offers.append(book);
    if (offers.isEmpty()) {
        pp_dismiss();
        return;
    }
    for (const ZNTEBookLib::ZNTEBookRef& book : offers) {
        mListResults->addItemRow(objectVariant(book));
        // The result is dropped on purpose: pp_paintRow asks with the same key and size, and
        // asking here keeps the first loading of the icon out of painting.
        mListResults->sourceIcon(book->metadataSourceType(), QSize(kIconSize, kIconSize));
    }
    // Selected last, when all rows are in, because this is what loads the first page.
    mListResults->setSelected(0, true);
}

void WebServiceBuyItems::pp_displayOnlineBuyPage(const ZNTEBookLib::ZNTEBookRef& book)
{
    if (!book || book->location().isEmpty())
        return;                                      // the page shown stays
    mBrowser->displayURL(book->location());
}

void WebServiceBuyItems::pp_handleNavButtons()
{
    // A set of bits, tested one by one: both directions can be open at the same time, or neither.
    const qint64 moves = mBrowser->navCapabilities();
    mButtonPrevious->setEnabled(moves & WebBrowserView::toPrevious);
    mButtonForward->setEnabled(moves & WebBrowserView::toNext);
}

void WebServiceBuyItems::pp_dismiss()
{
    // Set before anything closes, so a caller can ask isDismissed as soon as displayDataFound
    // returns.
    mDismissed = true;
    QWidget* top = window();
    // window() returns the view itself when it has no parent, hence the first test. A hosting
    // modal window is closed whole, and the view's deletion is left to it.
    if (top != this && qobject_cast<PanelUtilsModalWindow*>(top)) {
        top->close();
        return;
    }
    close();
    // Deferred, because the close button's handler may still be running inside a child of this
    // view. A view without a parent is not deleted here and stays its creator's to delete.
    if (parentWidget())
        deleteLater();
}

void WebServiceBuyItems::pp_paintRow(QPainter& painter, const QSize& cell, qint64 row, bool selected)
{
    const QVariant item = mListResults->itemAt(row);
    const auto book = variantObject<ZNTEBookLib::ZNTEBook>(item);
    if (!book)
        return;
    QFont font = mListResults->font();
    font.setPointSize(11);
    int left = 0;
    const QImage icon = mListResults->sourceIcon(book->metadataSourceType(), QSize(kIconSize, kIconSize));
    if (!icon.isNull()) {
        painter.drawImage(QPoint(0, 5), icon);
        left = kTextLeft;
    }
    struct Line {
        QString text;
        bool bold;
        bool italic;
        QColor colour;
    };
    const QColor text = mListResults->palette().color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
    QList<Line> lines{{book->title(), true, false, text},
                      {book->type().isEmpty() ? QStringLiteral("n.d.") : book->type(), false, true, text}};
    const QString price = WebResultRows::priceText(item);
    if (!price.isEmpty())
        lines.append({price, true, false, QColor::fromRgb(kPriceColour)});
    // Never below 1, even in a cell narrower than the icon column. A cell of 438 with an icon
    // leaves 438 - 53 = 385 for the text.
    const int width = qMax(1, cell.width() - left);
    qreal baseline = 20;
    for (const Line& line : lines) {
        QFont lineFont = font;
        lineFont.setBold(line.bold);
        lineFont.setItalic(line.italic);
        // Wrapped to the cell's width; the next line starts under it.
        QTextLayout layout(line.text, lineFont, painter.device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine laid = layout.createLine(); laid.isValid(); laid = layout.createLine()) {
            laid.setLineWidth(width);
            laid.setPosition(QPointF(0, height));
            height += laid.height();
        }
        layout.endLayout();
        painter.setPen(line.colour);
        // The layout is drawn from its top edge, so the ascent is taken off the baseline: baseline
        // 20 with an ascent of 12 puts the top at 8.
        const qreal ascent = QFontMetricsF(lineFont, painter.device()).ascent();
        layout.draw(&painter, QPointF(left, baseline - ascent));
        // Moves on by the height of the whole wrapped block: a title on two lines of 15 takes the
        // next baseline from 20 to 20 + 30 + 5 = 55.
        baseline += height + 5;
    }
}
