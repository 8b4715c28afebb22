#pragma once
// TextPageList: the text pane's page list ("ThumbsList"), one row per page,
// row r for page r + 1, every row's text empty. Its delegate paints each
// cell: the whole cell in DADFE7, the list's selection over it, then the
// page icon at the top centre and the page number under it. The icon is the
// page template fitted (proportions kept) into the column width by the row
// height less 20, scaled once and shared by every row; it is made again only
// when that fitted size changes. Without a template the number stands alone
// on the cell's centre line.
//
// Text keys (letters, digits) are not the list's: they go on to the window,
// whose letter keys turn the pages. Event-loop thread only.

#include <QImage>
#include <QListWidget>

class TextPageList : public QListWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultRowHeight = 256;
    static inline const QColor kCellColour{0xDA, 0xDF, 0xE7};

    explicit TextPageList(QWidget* parent = nullptr);

    int defaultRowHeight() const { return mRowHeight; }
    void setDefaultRowHeight(int height);
    QImage pageTemplate() const { return mPageTemplate; }
    void setPageTemplate(const QImage& picture);
    // The scaled icon every row shares; none until a row was painted.
    QImage rowIcon() const { return mRowIcon; }

    // Empties the list and adds pages rows of empty text.
    void setPageCount(int pages);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Delegate;
    friend class Delegate;
    // The shared icon for a column of that width (made when its fitted size changed).
    const QImage& pp_iconFor(int columnWidth);

    int mRowHeight = kDefaultRowHeight;
    QImage mPageTemplate;
    QImage mRowIcon;
};
