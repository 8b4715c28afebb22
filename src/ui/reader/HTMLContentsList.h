#pragma once
// HTMLContentsList: the HTML pane's contents ("ThumbsList"): a tree of one
// column, no heading, single selection, every cell filled with DADFE7 under
// the selection. A row may carry a descriptor (ContentsRow): the source it
// opens and, for a navigation point of an NCX document, the point itself,
// its parent and its children. A row whose descriptor has children is a
// folder row: it shows an expander, and the pane fills its children when it
// is expanded and removes them when it is collapsed (rows(), in the order
// shown, is what a reader sees).
//
// Text keys (letters, digits) are not the list's: they go on to the window,
// whose letter keys turn the pages. Event-loop thread only.

#include "ebook/metadata/ZNTNCXNavPoint.h"

#include <QTreeWidget>
#include <optional>

struct ContentsRow {
    QString src;                                     // the target, relative to the book's folder
    ZNTNCXLib::ZNTNCXNavPointRef parent;             // none for a top-level point and a page row
    ZNTNCXLib::ZNTNCXNavPointRef source;             // the row's own point; none for a page row
    std::optional<ZNTNCXLib::ZNTNCXNavPointList> children; // set only when the point has some
};

class HTMLContentsList : public QTreeWidget {
    Q_OBJECT
public:
    static inline const QColor kCellColour{0xDA, 0xDF, 0xE7};

    explicit HTMLContentsList(QWidget* parent = nullptr);

    // A new row of text (a folder row when tag has children), not yet placed.
    static QTreeWidgetItem* newRow(const QString& text, std::optional<ContentsRow> tag = std::nullopt);
    // The descriptor of a row; none for a row without one.
    static const ContentsRow* tagOf(const QTreeWidgetItem* row);

    // The rows shown, in order, each indented by two blanks a level (tests,
    // benchmarks).
    QStringList rows() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The cell colour under the expanders too: the whole row is the cell.
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    class Delegate;
};
