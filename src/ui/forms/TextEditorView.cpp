/*
 * Edits styled text in a QTextEdit that sits below controls for alignment, style, colour, font and
 * size. A choice in a control is written to the selection as a character or paragraph format; the
 * editor's change, cursor and selection signals lead back to p_showSelectionFormat, which sets the
 * controls from the text. As the controls are both input and display, the display path blocks the
 * signals of the font list and the size field, or showing a format would apply it. setText swaps
 * in a whole new QTextDocument, so the view's methods fetch the document from the editor at each
 * use. Drops on the view and on its text area meet in p_answerDrop.
 */
#include "ui/forms/TextEditorView.h"
#include "core/FirstPolish.h"

#include "base/AppFileTypes.h"
#include "base/FileType.h"
#include "core/gui/PictureUtilities.h"
#include "core/RtfReader.h"
#include "core/gui/DialogService.h"
#include "core/gui/StyledTextDocument.h"
#include "core/gui/ZNTTextData.h"
#include "ui/controls/SegmentedControl.h"
#include "ui/controls/SpellCheckHighlighter.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/forms/PopoverFieldEditor.h"
#include "ui/shared/GuardedCall.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <optional>

// Stands for "no font name of its own" in the font list, where it is added first and so holds row
// 0. p_fontChosen compares typed text with it and removes the name instead of setting it.
const QString TextEditorView::kSystemFont = QStringLiteral("System");

// The text area: its drops go through the editor's drop handling, except a
// drag of its own text within it, which moves that text as usual.
class TextEditorArea final : public QTextEdit {
public:
    // The editor is both parent and drop handler, so the plain pointer to it stays valid for as
    // long as this child exists.
    TextEditorArea(TextEditorView* editor)
        : QTextEdit(editor)
        , mEditor(editor)
    {
    }

protected:
    // A drag of the area's own text is Qt's; any other goes through the editor.
    bool own(const QDropEvent* event) const { return event->source() == this || event->source() == viewport(); }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // The false only asks whether the drag would be taken; nothing is inserted before
        // dropEvent passes true.
        own(event) ? QTextEdit::dragEnterEvent(event) : mEditor->p_answerDrop(event, false);
    }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        own(event) ? QTextEdit::dragMoveEvent(event) : mEditor->p_answerDrop(event, false);
    }
    void dropEvent(QDropEvent* event) override { own(event) ? QTextEdit::dropEvent(event) : mEditor->p_answerDrop(event, true); }

private:
    TextEditorView* mEditor;
};

namespace {

// Lays a document that was just given to the area out in steps of the
// event loop. Qt lays a new document out lazily on a timer, in steps that
// double up to 200,000 characters (tens of milliseconds each). Its timer is
// held back here, and each turn lays out only up to the next paragraph
// without lines, which Qt carries on to its next check point (about 2,000
// points of text); the scroll bars follow each step.
class PacedLayout final : public QObject {
public:
    explicit PacedLayout(QTextDocument* document)
        : QObject(document)
        , mDocument(document)
        , mLayout(document->documentLayout())
    {
        // From here on the layout's own timer events end in eventFilter, so Qt's growing steps
        // cannot run beside the ones made here.
        mLayout->installEventFilter(this);
        // The first step waits for the event loop, so setText finishes moving the cursor and
        // setting the toolbars first. With this object as context, a pending step is dropped when
        // the document, its parent, is deleted.
        QTimer::singleShot(0, this, [this] { step(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // True swallows the event. Only timer events of the layout are held back; whatever else it
        // receives passes through.
        return watched == mLayout && event->type() == QEvent::Timer;
    }

private:
    // Does one slice of layout and schedules the next, until no paragraph without lines is left;
    // then it gives the layout back to Qt and deletes itself.
    void step()
    {
        QTextBlock block = mDocument->findBlock(mNext);
        // Paragraphs may already have lines, since one call lays out past the block it was asked
        // for and painting can lay out too. With blocks at 0, 40 and 95 and lines in the first
        // two, the loop stops at 95.
        while (block.isValid() && block.layout() && block.layout()->lineCount() > 0)
            block = block.next();
        if (!block.isValid()) {
            // The filter goes first, so that later edits are laid out by Qt's own timer again.
            mLayout->removeEventFilter(this);
            Q_EMIT mLayout->documentSizeChanged(mLayout->documentSize());
            deleteLater();
            return;
        }
        // The next step resumes here instead of walking the document from its start each time.
        mNext = block.position();
        // Called for its side effect: Qt must lay the text out as far as this block to answer, and
        // the rectangle itself is not needed.
        mLayout->blockBoundingRect(block);
        // The empty size makes this a mere notice that the layout has grown. Asking for
        // documentSize() here would make Qt finish the whole layout at once, which the steps are
        // there to avoid.
        Q_EMIT mLayout->documentSizeChanged(QSizeF());
        // A timer, not a posted call: the steps take turns with the posted
        // work (the spelling's slices) instead of joining its batch.
        QTimer::singleShot(1, Qt::PreciseTimer, this, [this] { step(); });
    }

    QTextDocument* mDocument;
    QAbstractTextDocumentLayout* mLayout;
    int mNext = 0;
};

// The format of a selection as the toolbars show it; none where it is mixed.
struct SelectionFormat {
    // Empty when the selected paragraphs differ in alignment; font and size below are empty in the
    // same way when the selected runs differ.
    std::optional<ParagraphAlignment> alignment;
    // The three styles start true because each run is combined with "and": one run without the
    // style turns it off for the whole selection.
    bool bold = true;
    bool italic = true;
    bool underline = true;
    std::optional<QString> font;
    std::optional<double> size;
};

ParagraphAlignment shownAlignment(const QTextBlock& block)
{
    return StyledTextDocument::alignmentOf(block.blockFormat());
}

// Reads the format at the cursor when nothing is selected; otherwise it folds together the
// paragraphs and text fragments that the selection touches. defaultSize stands in for runs that
// carry no size.
SelectionFormat formatOf(const QTextCursor& cursor, double defaultSize)
{
    SelectionFormat shown;
    bool first = true;
    // The first run sets font and size, later ones can only clear them. Bold 12 followed by plain
    // 14 gives bold false and no size; a third run of 12 does not bring the size back, since an
    // emptied value is no longer compared.
    const auto take = [&](const QTextCharFormat& format) {
        const StyleRun run = StyledTextDocument::runFormat(format);
        const double size = run.size > 0 ? run.size : defaultSize;
        shown.bold = shown.bold && run.bold;
        shown.italic = shown.italic && run.italic;
        shown.underline = shown.underline && run.underline;
        if (first) {
            shown.font = run.font;
            shown.size = size;
            first = false;
            return;
        }
        if (shown.font && shown.font->compare(run.font, Qt::CaseInsensitive) != 0)
            shown.font.reset();
        if (shown.size && *shown.size != size)
            shown.size.reset();
    };
    if (!cursor.hasSelection()) {
        take(cursor.charFormat());
        shown.alignment = shownAlignment(cursor.block());
        return shown;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument* document = cursor.document();
    bool firstBlock = true;
    // A paragraph that starts exactly at the selection's end has none of its text selected and is
    // not counted.
    for (QTextBlock block = document->findBlock(start); block.isValid() && block.position() < end; block = block.next()) {
        const ParagraphAlignment alignment = shownAlignment(block);
        if (firstBlock)
            shown.alignment = alignment;
        else if (shown.alignment && *shown.alignment != alignment)
            shown.alignment.reset();
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Keeps fragments that overlap the selection. One at 5 with length 3 covers 5 to 7, so
            // a selection ending at 5 or starting at 8 leaves it out.
            if (fragment.isValid() && fragment.position() < end && fragment.position() + fragment.length() > start)
                take(fragment.charFormat());
        }
    }
    if (first) // only paragraph marks selected
        take(cursor.charFormat());
    return shown;
}

QString sizeText(double size)
{
    // The shortest form that reads back as the same number: 12.0 becomes "12", and 10.5 stays
    // "10.5".
    return QString::number(size, 'g', QLocale::FloatingPointShortest);
}

} // namespace

TextEditorView::TextEditorView(QWidget* parent)
    : ZNTContainerControl(parent)
{
    // The handler is only stored here and reads mLocks when it runs, by which time the constructor
    // has set it. The locks are applied before p_handleResized, which works from the positions
    // they leave.
    openOnFirstPolish(this, [this] {
        mLocks->follow();                            // a size given before showing comes first
        p_handleResized();
        onOpen();
    });
    using L = ZNTControlLocks;
    resize(kDesignedSize);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // Must be set before the first pp_newToolbar call, which registers each toolbar with it.
    mLocks = ZNTControlLocks::of(this);

    mTextEditor = new TextEditorArea(this);
    mTextEditor->setObjectName(QStringLiteral("TextEditor"));
    mTextEditor->setAcceptRichText(true);
    mTextEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mTextEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves on to the next control, so it cannot be typed into the text.
    mTextEditor->setTabChangesFocus(true);
    mTextEditor->setAcceptDrops(true);
    QPalette palette = mTextEditor->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    mTextEditor->setPalette(palette);
    mTextEditor->setGeometry(0, 29, 338, 421);
    mLocks->setLocks(mTextEditor, L::left | L::top | L::right | L::bottom);
    mDefaultFont = mTextEditor->font().family();
    mSpelling = new SpellCheckHighlighter(mTextEditor);

    mParagAlignToolbar = pp_newToolbar(SegmentedControl::selectSingle,
                                       {QStringLiteral("left"), QStringLiteral("cent"), QStringLiteral("righ")}, 25, QPoint(2, 1));
    mParagAlignToolbar->setObjectName(QStringLiteral("ParagAlignToolbar"));
    mParagAlignToolbar->openHandler = [this] {
        const char* const pictures[] = {"alignleft", "aligncenter", "alignright"};
        for (int i = 0; i < 3; ++i) {
            mParagAlignToolbar->setSegmentTitle(i, QString());
            mParagAlignToolbar->setSegmentIcon(i, ZNTControlDrawing::resourcePicture(QLatin1String(pictures[i]), QStringLiteral("tiff")));
        }
    };
    mParagAlignToolbar->actionHandler = [this](qint64 index) {
        runGuarded(QStringLiteral("align"), [this, index] { p_textAlign(index); });
    };

    mParagStylesToolbar = pp_newToolbar(SegmentedControl::selectMultiple,
                                        {QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("U")}, 20, QPoint(85, 1));
    mParagStylesToolbar->setObjectName(QStringLiteral("ParagStylesToolbar"));
    mParagStylesToolbar->openHandler = [this] {
        const char* const pictures[] = {"FSBold", "FSItalic", "FSUnderline"};
        for (int i = 0; i < 3; ++i) {
            mParagStylesToolbar->setSegmentTitle(i, QString());
            mParagStylesToolbar->setSegmentIcon(i, ZNTControlDrawing::resourcePicture(QLatin1String(pictures[i]), QStringLiteral("tiff")));
        }
    };
    mParagStylesToolbar->actionHandler = [this](qint64 index) {
        runGuarded(QStringLiteral("style"), [this, index] {
            // Multiple selection lets the three styles be switched independently, so the handler
            // passes on the segment's state as well as its index.
            p_textStyle(index, mParagStylesToolbar->segment(index).selected);
        });
    };

    mParagColorToolbar = pp_newToolbar(SegmentedControl::selectNone, {QStringLiteral("C")}, 32, QPoint(154, 1));
    mParagColorToolbar->setObjectName(QStringLiteral("ParagColorToolbar"));
    mParagColorToolbar->openHandler = [this] {
        mParagColorToolbar->setSegmentTitle(0, QString());
        const QImage wheel = ZNTControlDrawing::resourcePicture(QStringLiteral("colorwheel"), QStringLiteral("png"));
        // A picture that was not found comes back null and is not scaled; the segment then gets an
        // empty icon.
        mParagColorToolbar->setSegmentIcon(0, wheel.isNull() ? QImage() : ZNTCoreLib::zntPictureScaled(wheel, 14, 14));
    };
    mParagColorToolbar->actionHandler = [this](qint64) { runGuarded(QStringLiteral("colour"), [this] { p_textColor(); }); };

    mFontList = new QComboBox(this);
    mFontList->setObjectName(QStringLiteral("FontList"));
    mFontList->setEditable(true);
    // A typed name is applied to the text but never becomes a new row of the list.
    mFontList->setInsertPolicy(QComboBox::NoInsert);
    mFontList->setFont(PopoverFieldEditor::smallSystemFont());
    mFontList->addItem(kSystemFont);
    mFontList->addItems(QFontDatabase::families());
    mFontList->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    mFontList->completer()->setCompletionMode(QCompleter::InlineCompletion);
    mFontList->setGeometry(197, 1, 101, 20);
    mLocks->setLocks(mFontList, L::left | L::top | L::right);
    // Fires for a picked row and for each typed character alike. p_searchSelFont also changes this
    // text, which is why it blocks the list's signals.
    connect(mFontList, &QComboBox::editTextChanged, this, [this](const QString& text) {
        runGuarded(QStringLiteral("font"), [this, text] { p_fontChosen(text); });
    });

    mTextFontSize = new QLineEdit(this);
    mTextFontSize->setObjectName(QStringLiteral("TextFontSize"));
    // Accepts nothing, one digit or two, so a typed size lies between 0 and 99; p_sizeTyped drops
    // the 0.
    mTextFontSize->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), mTextFontSize));
    mTextFontSize->setMaxLength(2);
    mTextFontSize->setAlignment(Qt::AlignCenter);
    mTextFontSize->setFont(PopoverFieldEditor::smallSystemFont());
    mTextFontSize->setGeometry(303, 1, 35, 22);
    mLocks->setLocks(mTextFontSize, L::top | L::right);
    // textEdited comes only from the person's typing, not from setText, so a size shown by
    // p_showSelectionFormat is not applied again.
    connect(mTextFontSize, &QLineEdit::textEdited, this, [this](const QString& text) {
        runGuarded(QStringLiteral("size"), [this, text] { p_sizeTyped(text); });
    });

    // These signals belong to the text area and not to its document, so the connections hold when
    // setText swaps the document.
    connect(mTextEditor, &QTextEdit::textChanged, this, [this] { p_updateToolbars(); });
    connect(mTextEditor, &QTextEdit::cursorPositionChanged, this, [this] { p_showSelectionFormat(); });
    connect(mTextEditor, &QTextEdit::selectionChanged, this, [this] { p_showSelectionFormat(); });

    setAcceptDrops(true);
    // No focus proxy: Tab passes the editor itself where the form's order
    // puts it. A view whose proxy is its own editor is taken again by Tab
    // after the form's last control, which then turns back to the editor
    // and never reaches the controls before it.
    p_updateToolbars();
}

// Builds a toolbar of equally wide segments, held to the top left. It starts disabled;
// p_updateToolbars enables it once there is text.
SegmentedControl* TextEditorView::pp_newToolbar(qint64 type, const QStringList& titles, int segmentWidth, const QPoint& at)
{
    auto* toolbar = new SegmentedControl(this);
    toolbar->setSelectionType(type);
    for (const QString& title : titles)
        toolbar->addSegment(title, segmentWidth);
    toolbar->resize(segmentWidth * int(titles.size()), 16);
    toolbar->sizeToFit();
    toolbar->move(at);
    toolbar->setEnabled(false);
    mLocks->setLocks(toolbar, ZNTControlLocks::left | ZNTControlLocks::top);
    return toolbar;
}

// ---- Text in and out

QString TextEditorView::text() const
{
    const QTextDocument* document = mTextEditor->document();
    if (document->isEmpty())
        return QString();
    return ZNTTextData(document).text();
}

// Replaces the content with RTF or plain text, told apart by the value itself. The order matters:
// build the new document, empty the old one, move the spelling over, fill, swap, and only then
// start the paced layout.
void TextEditorView::setText(const QString& value)
{
    StyledText runs;
    if (RtfReader::isRtf(value))
        runs = RtfReader::read(value).value_or(StyledText()); // unreadable: nothing is shown
    else
        runs = styledTextFromPlainText(value);
    // The runs go into a document of their own, with no layout yet, which
    // then replaces the shown one in one step: inserted into the shown
    // document, each run would be laid out as it came, and the whole text
    // with it. The spelling follows the new document before it fills (it
    // then only marks what comes in one edit, and reads it in slices), and
    // leaves the shown one emptied (its formats are cleared, which lays a
    // document out again).
    const QPointer<QTextDocument> shown = mTextEditor->document();
    // A new document starts with Qt's defaults, so font, margin and text options are copied over.
    // The default font also supplies the size that p_showSelectionFormat gives for runs without
    // one.
    auto* document = new QTextDocument(mTextEditor);
    document->setDefaultFont(shown->defaultFont());
    document->setDocumentMargin(shown->documentMargin());
    document->setDefaultTextOption(shown->defaultTextOption());
    if (!shown->isEmpty())
        shown->clear();
    mSpelling->follow(document);
    // A text handed in is no edit the person could undo.
    document->setUndoRedoEnabled(false);
    {
        // The edit block makes all the runs one change, and the scope ends the cursor before the
        // document is handed to the text area.
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        StyledTextDocument::insert(cursor, runs);
        cursor.endEditBlock();
    }
    document->setUndoRedoEnabled(true);
    // Qt deletes the replaced document here if it was the area's own. The guarded pointer then
    // reads null, which keeps the check below from deleting it twice.
    mTextEditor->setDocument(document);
    // The area's first document is its own and went with the swap; the
    // ones given since are the editor's.
    if (shown && shown->parent() == mTextEditor)
        delete shown.data();
    // Owned by the document, so a further setText during a long layout ends the unfinished one
    // together with its document.
    new PacedLayout(document);
    mTextEditor->moveCursor(QTextCursor::Start);
    // Text typed at the start begins without character formatting instead of taking on that of the
    // first run.
    mTextEditor->setCurrentCharFormat(QTextCharFormat());
    p_updateToolbars();
}

void TextEditorView::clear()
{
    mTextEditor->clear();
}

void TextEditorView::selectAll()
{
    mTextEditor->selectAll();
}

// Puts the value in place of the whole content as a single run. Unlike setText it works in the
// shown document with undo on, and the edit block makes removal and insertion one undo step.
void TextEditorView::dropText(const QString& value)
{
    StyleRun run;
    run.text = styleRunText(value);
    run.font = QStringLiteral("Verdana"); // kept as the run's name; the system draws a fallback
    run.size = kDroppedTextSize;
    QTextCursor cursor(mTextEditor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    // Removing the text leaves one paragraph that still has its old format; without this reset,
    // dropped text would take over, say, a centred alignment.
    cursor.setBlockFormat(QTextBlockFormat());
    StyledTextDocument::insert(cursor, StyledText{run});
    cursor.endEditBlock();
    p_updateToolbars();
}

// ---- The toolbars

void TextEditorView::p_updateToolbars()
{
    // Only the three toolbars depend on there being text. The font list and the size field stay
    // usable, so a format can be chosen before typing.
    const bool hasText = !mTextEditor->document()->isEmpty();
    for (SegmentedControl* toolbar : {mParagAlignToolbar, mParagStylesToolbar, mParagColorToolbar})
        toolbar->setEnabled(hasText);
    p_showSelectionFormat();
}

void TextEditorView::p_showSelectionFormat()
{
    const double defaultSize = mTextEditor->document()->defaultFont().pointSizeF();
    const SelectionFormat shown = formatOf(mTextEditor->textCursor(), defaultSize);
    // Showing is no choice: the controls' own handlers stay silent (rule 1).
    if (!shown.alignment) {
        for (int i = 0; i < 3; ++i)
            mParagAlignToolbar->setSegmentSelected(i, false);
    } else {
        switch (*shown.alignment) {
        // Natural is shown as left, matching p_textAlign, which writes Natural for segment 0.
        case ParagraphAlignment::Natural: mParagAlignToolbar->setSegmentSelected(0, true); break;
        case ParagraphAlignment::Centre: mParagAlignToolbar->setSegmentSelected(1, true); break;
        case ParagraphAlignment::Right: mParagAlignToolbar->setSegmentSelected(2, true); break;
        case ParagraphAlignment::Justified:
            // No segment stands for it.
            for (int i = 0; i < 3; ++i)
                mParagAlignToolbar->setSegmentSelected(i, false);
            break;
        }
    }
    mParagStylesToolbar->setSegmentSelected(0, shown.bold);
    mParagStylesToolbar->setSegmentSelected(1, shown.italic);
    mParagStylesToolbar->setSegmentSelected(2, shown.underline);
    {
        const QSignalBlocker silent(mTextFontSize);
        const QString size = shown.size ? sizeText(*shown.size) : QString();
        // Setting the text moves the field's caret to the end, so a field that already shows the
        // size is left alone, as happens while the person is typing it.
        if (mTextFontSize->text() != size)
            mTextFontSize->setText(size);
    }
    // Mixed fonts and runs without a font name both arrive as an empty name, and so both show as
    // "System".
    p_searchSelFont(shown.font.value_or(QString()));
}

void TextEditorView::p_searchSelFont(const QString& name)
{
    // The first row of that name (letter case ignored); "System" for none.
    int row = name.isEmpty() ? 0 : mFontList->findText(name, Qt::MatchFixedString);
    // findText gives -1 for a font that is not in the list, such as one named in a text from
    // another machine; the list then falls back to row 0.
    if (row < 0)
        row = 0;
    const QSignalBlocker silent(mFontList);
    if (mFontList->currentIndex() != row || mFontList->currentText() != mFontList->itemText(row))
        mFontList->setCurrentIndex(row);
    // Selecting the row that is already current does not rewrite the text. If "Ver" was typed
    // while row 0 stayed current, only this call brings "System" back.
    if (mFontList->currentText() != mFontList->itemText(row))
        mFontList->setEditText(mFontList->itemText(row));
}

// Merging changes just the properties set in format, so making text bold keeps its font and
// colour. Without a selection it affects what is typed next.
void TextEditorView::pp_apply(const QTextCharFormat& format)
{
    mTextEditor->mergeCurrentCharFormat(format);
}

void TextEditorView::p_textStyle(qint64 index, bool on)
{
    QTextCharFormat format;
    switch (index) {
    case 0: format.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case 1: format.setFontItalic(on); break;
    case 2: format.setFontUnderline(on); break;
    default: return;
    }
    pp_apply(format);
}

void TextEditorView::p_textAlign(qint64 index)
{
    // Left is the default: it takes the alignment away.
    static constexpr ParagraphAlignment kBySegment[] = {ParagraphAlignment::Natural, ParagraphAlignment::Centre,
                                                        ParagraphAlignment::Right};
    // Guards the table lookup below, which has an entry for 0, 1 and 2 only.
    if (index < 0 || index > 2)
        return;
    const QTextCursor selection = mTextEditor->textCursor();
    const int start = selection.selectionStart();
    const int end = selection.selectionEnd();
    QTextDocument* document = mTextEditor->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // Aligns whole paragraphs, including the one that holds the selection's end. With paragraphs
    // at 0 and 3, an end of 2 stops after the first (0 + 3 > 2), while an end of 3 goes on to the
    // second. A bare caret aligns its own paragraph.
    for (QTextBlock block = document->findBlock(start); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        // Changes a copy of the paragraph's own format, so its other properties survive when the
        // copy is set back.
        StyledTextDocument::setAlignment(format, kBySegment[index]);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        if (block.position() + block.length() > end)
            break;                                   // the block the selection ends in
    }
    cursor.endEditBlock();
    p_showSelectionFormat();
}

void TextEditorView::p_textColor()
{
    const std::shared_ptr<DialogService> dialogs = DialogService::installed();
    if (!dialogs)
        return;
    DialogService::ColorRequest request;
    const QBrush foreground = mTextEditor->textCursor().charFormat().foreground();
    // Text without a colour of its own has no brush; black, the text colour of the area's palette,
    // is offered instead.
    request.initial = foreground.style() == Qt::NoBrush ? QColor(Qt::black) : foreground.color();
    request.window = window();
    const std::optional<QColor> chosen = dialogs->chooseColor(request);
    // No colour chosen, or an invalid one, leaves the text as it was.
    if (!chosen || !chosen->isValid())
        return;
    QTextCharFormat format;
    format.setForeground(*chosen);
    pp_apply(format);
}

void TextEditorView::p_fontChosen(const QString& text)
{
    // A field being emptied for new typing changes nothing in the text.
    if (text.isEmpty())
        return;
    if (text.compare(kSystemFont, Qt::CaseInsensitive) != 0) {
        QTextCharFormat format;
        format.setFontFamilies(QStringList{text}); // as typed, installed or not
        pp_apply(format);
        return;
    }
    // "System": the runs lose their font name and show in the area's own.
    const auto plain = [](QTextCharFormat format) {
        // Qt can keep the name as a list of families or as a single family, so both properties
        // have to go.
        format.clearProperty(QTextFormat::FontFamilies);
        format.clearProperty(QTextFormat::FontFamily);
        return format;
    };
    QTextCursor cursor = mTextEditor->textCursor();
    if (!cursor.hasSelection()) {
        // With nothing selected, only the format for the next typed text loses its font name.
        mTextEditor->setCurrentCharFormat(plain(mTextEditor->currentCharFormat()));
        return;
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QTextCursor piece(mTextEditor->document());
    piece.beginEditBlock();
    for (QTextBlock block = mTextEditor->document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        // Merging can add or change properties but not remove them, so each fragment gets its full
        // format back without the font. Going by fragment keeps differing sizes, styles and
        // colours within the selection.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Cuts the fragment to the selection: one from 4 to 10 under a selection from 6 to 20
            // gives 6 to 10. An empty cut is skipped.
            const int from = std::max(start, fragment.position());
            const int to = std::min(end, fragment.position() + fragment.length());
            if (!fragment.isValid() || from >= to)
                continue;
            piece.setPosition(from);
            piece.setPosition(to, QTextCursor::KeepAnchor);
            piece.setCharFormat(plain(fragment.charFormat()));
        }
    }
    piece.endEditBlock();
}

void TextEditorView::p_sizeTyped(const QString& text)
{
    // toInt gives 0 for an empty field, so that case ends in the same return as a typed 0.
    const int size = text.toInt();
    if (size <= 0)
        return;                                      // empty or 0: nothing to apply
    QTextCharFormat format;
    format.setFontPointSize(size);
    pp_apply(format);
}

// ---- Layout

void TextEditorView::p_handleResized()
{
    const QRect colour = mParagColorToolbar->geometry();
    const int colourRight = colour.x() + colour.width();
    const int colourBottom = colour.y() + colour.height();
    const int w = width();
    QRect font = mFontList->geometry();
    QRect size = mTextFontSize->geometry();
    // Chooses between one row and two by the space right of the colour toolbar. No flag records
    // the current arrangement; the font list's position tells it, and each branch returns early
    // when its arrangement is already in place, leaving later resizes to the locks.
    if (w - colourRight > kFreeForOneRow) {
        if (font.x() >= colourRight)
            return;
        font.moveTop(colour.y());
        font.moveLeft(colourRight + 11);
        size.moveTop(font.y());
        size.moveLeft(w - size.width());
        // At a width of 338, with the colour toolbar ending at 186 and a size field 35 wide, the
        // size field goes to 303, the font list to 197, and its width is 303 - 197 - 11 = 95.
        font.setWidth(size.x() - font.x() - 11);
    } else {
        if (font.x() <= colourRight)
            return;
        font.moveLeft(mParagAlignToolbar->x());
        font.moveTop(colourBottom + 12);
        font.setWidth(w - size.width() - 11);
        size.moveTop(font.y());
        size.moveLeft(font.x() + font.width() + 11);
    }
    mFontList->setGeometry(font);
    mTextFontSize->setGeometry(size);
    // The text area starts 12 below the size field in either arrangement and takes the remaining
    // height. At y 1 and height 22 that is 35.
    const int top = size.y() + size.height() + 12;
    mTextEditor->setGeometry(mTextEditor->x(), top, mTextEditor->width(), height() - top);
}

void TextEditorView::resizeEvent(QResizeEvent* event)
{
    ZNTContainerControl::resizeEvent(event);         // the locks have followed already (event filter)
    p_handleResized();
}

// ---- Events

void TextEditorView::onOpen()
{
    if (openHandler)
        openHandler();
}

void TextEditorView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    onPaint(painter, event->region());
}

void TextEditorView::onPaint(QPainter& painter, const QRegion& areas)
{
    if (paintHandler)
        paintHandler(painter, areas);
}

void TextEditorView::onDropObject(const QMimeData& item, Qt::DropAction action)
{
    if (dropObjectHandler)
        dropObjectHandler(item, action);
}

// Returns whether the data is taken, and acts on it only when drop is true, so hovering and
// dropping follow the same rules. Form files come before text; data with neither is refused.
bool TextEditorView::p_handleDrop(const QMimeData* item, Qt::DropAction action, bool drop)
{
    if (!item)
        return false;
    // Exported forms go to the host; their drag may carry their path as text too.
    const FileType* forms = AppFileTypes::ApplicationForm();
    bool form = false;
    for (const QUrl& url : item->urls()) {
        // The suffix comes without its dot, which is put back for the comparison. One matching
        // local file is enough to send the whole drop to the host.
        if (url.isLocalFile() && forms && forms->hasExtension(QLatin1Char('.') + QFileInfo(url.toLocalFile()).suffix()))
            form = true;
    }
    if (form) {
        if (drop)
            onDropObject(*item, action);
        return true;
    }
    if (item->hasText()) {
        // Only the plain text is used, even if the drag also carries a styled version.
        if (drop)
            dropText(item->text());
        return true;
    }
    return false;
}

void TextEditorView::p_answerDrop(QDropEvent* event, bool drop)
{
    // Accepting or ignoring the event tells Qt whether the drag is welcome here and so which
    // cursor the person sees.
    if (p_handleDrop(event->mimeData(), event->dropAction(), drop))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TextEditorView::dragEnterEvent(QDragEnterEvent* event)
{
    // Reached for drags over the view outside the text area, such as the toolbar row; they get the
    // same answer as over the text.
    p_answerDrop(event, false);
}

void TextEditorView::dragMoveEvent(QDragMoveEvent* event)
{
    p_answerDrop(event, false);
}

void TextEditorView::dropEvent(QDropEvent* event)
{
    p_answerDrop(event, true);
}
