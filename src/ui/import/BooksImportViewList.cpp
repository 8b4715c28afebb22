// The import pane's list: how a row is painted, the filter, the report line
// and the enabling of the buttons.
#include "ui/import/BooksImportView.h"

#include "model/book/AppBookKinds.h"
#include "base/AppLocalizedLists.h"
#include "core/Variant.h"
#include "core/gui/PictureUtilities.h"
#include "staging/AppImportDatabase.h"
#include "staging/AppImportStaging.h"
#include "model/book/AppModelEnvironment.h"
#include "platform/gui/ZNTCoreList.h"
#include "ui/controls/ZNTButtonIconView.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/import/ImportTexts.h"
#include "ui/import/ImportViewShared.h"
#include "ui/shared/AppShell.h"

#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace {

// The shell's lists are asked first, then those of the shared model environment when there is no
// shell or it has no lists. With neither, the code itself is returned, so a row can still be
// labelled.
QString languageNameOf(const QString& code)
{
    if (AppShell* shell = AppShell::instance(); shell && shell->localizedLists())
        return shell->localizedLists()->longLanguageName(code);
    if (const auto environment = AppModelEnvironment::shared())
        return environment->localizedLists().longLanguageName(code);
    return code;
}

} // namespace

// ---- Rows

BooksImportView::RowLook BooksImportView::rowLookFor(const DBResourceForImport& item, int rowHeight,
                                                     const std::function<QString(const QString&)>& languageName)
{
    // Works from the item and the given height alone, so the offset it returns assumes that every
    // icon exists; rowLook takes the missing ones off again.
    RowLook look;
    QStringList suffix;
    for (const QString& extension : item.formatsExtensionsList())
        suffix.append(extension.toUpper());
    // Languages join the extensions in one list, and without a naming function the bare language
    // code is used.
    for (const DBResourceFormatRef& copy : item.formatsLocalizedList()) {
        if (copy)
            suffix.append(languageName ? languageName(copy->localizedLanguage()) : copy->localizedLanguage());
    }
    // Extensions and languages count alike here: one extension plus one localized copy makes two
    // entries and gives the multiformat icon.
    if (suffix.size() > 1) {
        look.iconName = QStringLiteral("multiformat");
    } else if (suffix.isEmpty()) {
        look.iconName = QStringLiteral("mybooks");
    } else {
        // The extension checks get a lower-case name with its dot, so a lone "PDF" is tested as
        // ".pdf". A lone language name goes the same way and ends at mybooks if neither check
        // knows it.
        const QString dotted = QLatin1Char('.') + suffix.first().toLower();
        look.iconName = AppBookKinds::isPDFBookExtension(dotted)      ? QStringLiteral("mypdf")
                        : AppBookKinds::isComicBookExtension(dotted) ? QStringLiteral("mycomics")
                                                                : QStringLiteral("mybooks");
    }
    // Each icon takes a square of the row height less 2 and a step of the row height plus 2, which
    // leaves 4 pixels before what follows. At height 20 the text starts at 22, or at 44 with the
    // info icon.
    look.textOffset = rowHeight + 2;
    look.info = item.loaded();
    if (look.info)
        look.textOffset += rowHeight + 2;
    // A title "Emma" with PDF and EPUB reads "Emma (PDF,EPUB)"; with no entries the brackets are
    // left out too.
    look.text = suffix.isEmpty() ? item.title()
                                 : item.title() + QStringLiteral(" (") + suffix.join(QLatin1Char(',')) + QLatin1Char(')');
    return look;
}

BooksImportView::RowLook BooksImportView::rowLook(int row) const
{
    const DBResourceForImportRef item = itemAt(row);
    if (!item)
        return RowLook();
    const int h = mListImport->defaultRowHeight() > 0 ? mListImport->defaultRowHeight() : kRowHeight;
    RowLook look = rowLookFor(*item, h, languageNameOf);
    // Without its kind icon the text starts at the left edge.
    if (importRowIcon(look.iconName, h - 2).isNull())
        look.textOffset -= h + 2;
    if (look.info && importRowIcon(QStringLiteral("info"), h - 2).isNull())
        look.textOffset -= h + 2;
    return look;
}

// Paints in the cell's own coordinates, from back to front: selection, drop highlight, icons,
// text. The result is false when nothing was painted.
bool BooksImportView::pp_paintCell(QPainter& painter, const QSize& size, qint64 row)
{
    // A row whose item is still being read stays empty until it comes.
    const DBResourceForImportRef item = mRows->itemAtHand(int(row));
    if (!item)
        return false;
    const int h = mListImport->defaultRowHeight() > 0 ? mListImport->defaultRowHeight() : kRowHeight;
    const int side = h - 2;
    const RowLook look = rowLookFor(*item, h, languageNameOf);
    // The list leaves the selection to the row's painting.
    const bool selected = mListImport->isSelected(row);
    if (selected)
        painter.fillRect(QRect(QPoint(0, 0), size), mListImport->palette().color(QPalette::Highlight));
    // p_dragOverRow and p_dropOnRow keep this row and repaint it when it changes; -1 matches no
    // row.
    if (row == mmLastDragOverRow) {
        // The 3 pixel pen is centred on the path, so the inset of 1.5 keeps the whole border
        // inside the cell: at width 100 the path runs from 1.5 to 98.5 and the border from 0 to
        // 100.
        QPainterPath box;
        box.addRoundedRect(QRectF(1.5, 1.5, size.width() - 3.0, size.height() - 3.0), 10, 4);
        QColor fill(0x17, 0x8D, 0x31);
        // Translucent, so that a selected row's background still shows through.
        fill.setAlphaF(0.20);
        QColor border(0x17, 0x8D, 0x31);
        border.setAlphaF(0.85);
        painter.fillPath(box, fill);
        painter.setPen(QPen(border, 3));
        painter.drawPath(box);
    }
    int offset = 0;
    // While the form slides, the row is drawn as its bare title at the left edge; pp_finishSlide
    // clears the flag and repaints the list, which brings icons and suffix back.
    if (!mTransitioning) {
        const QImage kind = importRowIcon(look.iconName, side);
        if (!kind.isNull()) {
            painter.drawImage(QPoint(0, 0), kind);
            offset = h + 2;
        }
        if (look.info) {
            const QImage info = importRowIcon(QStringLiteral("info"), side);
            if (!info.isNull())
                painter.drawImage(QPoint(offset, 0), info);
            offset += h + 2;
        }
    }
    painter.setFont(mListImport->font());
    painter.setPen(mListImport->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // A cell narrower than its icons gets an empty text area instead of a negative width: width 40
    // with offset 44 gives 0.
    const QRect area(offset, 0, std::max(0, size.width() - offset), size.height());
    // Measured with the font the painter was just given; with another font the shortened text
    // could miss the area's width.
    const QString text = QFontMetrics(mListImport->font()).elidedText(mTransitioning ? item->title() : look.text,
                                                                       Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
    return true;
}

// ---- Filter

// The items the item form changed are stored first, so that the rows
// rebuilt carry the edits.
void BooksImportView::p_booksForKey(const QString& key)
{
    mRows->filter(key);
}

// ---- Report line and enabling

void BooksImportView::p_updateReport()
{
    // The count is taken as it stands, so callers that change the selection set mSelectedCount
    // first.
    mLabelListReport->setText(mRows->totalsLine(mSelectedCount));
    mButtonImport->setEnabled(mListImport->count() > 0 && !isTaskRunning());
    // Import Selection Only needs a selection: without one it would do nothing.
    for (QAction* action : mImportMenu->actions())
        if (action->data().toString() == QLatin1String("importselected"))
            action->setEnabled(mListImport->selectedCount() > 0);
    // Reads mSelectedCount and the rows' edited items, so both must be up to date by now.
    pp_applyOptionsStates();
}
