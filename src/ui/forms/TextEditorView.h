#pragma once
// TextEditorView: the editor of one styled text (a book's synopsis, a
// contributor's or a collection's description) that the forms embed. A row
// of formatting controls stands above a styled text area:
//
//   control             kind                         bounds (designed 338 x 450)  kept to
//   TextEditor          styled QTextEdit, spelling   0, 29, 338 x 421             all four edges
//   ParagAlignToolbar   SegmentedControl type 0      2, 1, 75 x 16 (3 x 25)       left, top
//   ParagStylesToolbar  SegmentedControl type 1      85, 1, 61 x 16 (3 x 20)      left, top
//   ParagColorToolbar   SegmentedControl type 2      154, 1, 32 x 16              left, top
//   FontList            editable QComboBox           197, 1, 101 x 20             left, top, right
//   TextFontSize        QLineEdit, two digits        303, 1, 35 x 22              top, right
//
// The segments show the pictures "alignleft", "aligncenter", "alignright",
// "FSBold", "FSItalic", "FSUnderline" (tiff) and "colorwheel" (png, 14 x 14)
// once they open. The font list holds "System" (the area's own font, which
// a run without a font name shows in), then every family the system lists,
// and completes what is typed from them.
//
// Rules:
//  1. The toolbars show, never apply: after a change of the text or of the
//     selection they show the selection's format with their handlers
//     silent; a selection of mixed fonts shows "System", of mixed sizes an
//     empty size, of mixed alignments no alignment segment. Only the
//     person's own choice in a control formats the selection (or what is
//     typed next, without one). An empty or 0 size applies nothing.
//  2. The three segmented toolbars are enabled exactly while there is text.
//  3. Layout (p_handleResized, on opening and every resize): with more than
//     140 points free right of the colour toolbar the font list and the size
//     field stand on the toolbar row (the list 11 points right of the colour
//     toolbar, the field at the right edge, 11 points between them);
//     otherwise on a second row 12 points below the toolbars, the list from
//     the alignment toolbar's left. When they move, the text area starts 12
//     points below the size field and reaches the bottom.
//  4. text() is "" for an empty area (exactly empty) and an RTF document
//     otherwise (runs with their fonts, sizes, styles, colours and their
//     paragraphs' alignment); setText() reads RTF ("{\rtf" in any case),
//     takes any other text as plain and empties the area for "". It gives
//     the area a new document (built before it is shown, which spares
//     laying the text out run by run): TextEditor()->document() is another
//     one after it.
//  5. A drop of exported contributor or collection forms (".fvcnt",
//     ".fvser") raises DropObject for the host; a drop that carries text
//     replaces the whole content (dropText) and never raises it.
//
// The colour segment asks the installed DialogService for a colour, preset
// to the selection's; a cancel changes nothing.
// Event-loop thread only; Qt owns the view through its parent.

#include "platform/gui/ZNTContainerControl.h"
#include "ui/controls/ZNTControlLocks.h"

#include <QMimeData>
#include <functional>

class QComboBox;
class QLineEdit;
class QTextCharFormat;
class QTextEdit;
class SegmentedControl;
class SpellCheckHighlighter;

class TextEditorView : public ZNTContainerControl {
    Q_OBJECT
public:
    static constexpr QSize kDesignedSize{338, 450};
    static constexpr int kFreeForOneRow = 140;       // more than this right of the colour toolbar: one row
    static constexpr double kDroppedTextSize = 11;

    explicit TextEditorView(QWidget* parent = nullptr);

    QTextEdit* TextEditor() const { return mTextEditor; }
    SegmentedControl* ParagAlignToolbar() const { return mParagAlignToolbar; }
    SegmentedControl* ParagStylesToolbar() const { return mParagStylesToolbar; }
    SegmentedControl* ParagColorToolbar() const { return mParagColorToolbar; }
    QComboBox* FontList() const { return mFontList; }
    QLineEdit* TextFontSize() const { return mTextFontSize; }
    SpellCheckHighlighter* spelling() const { return mSpelling; }
    // The font the area shows a run without a font name in ("System").
    QString defaultFont() const { return mDefaultFont; }

    QString text() const;
    void setText(const QString& value);
    void clear();
    void selectAll();
    void dropText(const QString& value);

    // Events for the host.
    std::function<void()> openHandler;
    std::function<void(QPainter&, const QRegion&)> paintHandler;
    std::function<void(const QMimeData&, Qt::DropAction)> dropObjectHandler;

    static const QString kSystemFont;                // "System"

protected:
    virtual void onOpen();
    virtual void onPaint(QPainter& painter, const QRegion& areas);
    virtual void onDropObject(const QMimeData& item, Qt::DropAction action);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class TextEditorArea;

    void p_textStyle(qint64 index, bool on);
    void p_textAlign(qint64 index);
    void p_textColor();
    void p_updateToolbars();
    void p_showSelectionFormat();
    void p_searchSelFont(const QString& name);
    void p_handleResized();
    // Whether the item is one the editor takes; with drop, takes it.
    bool p_handleDrop(const QMimeData* item, Qt::DropAction action, bool drop);
    // Accepts the drag or drop event when the editor takes its item.
    void p_answerDrop(QDropEvent* event, bool drop);
    void p_fontChosen(const QString& text);
    void p_sizeTyped(const QString& text);
    // Formats the selection, or what is typed next without one.
    void pp_apply(const QTextCharFormat& format);
    SegmentedControl* pp_newToolbar(qint64 type, const QStringList& titles, int segmentWidth, const QPoint& at);

    QTextEdit* mTextEditor = nullptr;
    SegmentedControl* mParagAlignToolbar = nullptr;
    SegmentedControl* mParagStylesToolbar = nullptr;
    SegmentedControl* mParagColorToolbar = nullptr;
    QComboBox* mFontList = nullptr;
    QLineEdit* mTextFontSize = nullptr;
    SpellCheckHighlighter* mSpelling = nullptr;
    ZNTControlLocks* mLocks = nullptr;
    QString mDefaultFont;
};
