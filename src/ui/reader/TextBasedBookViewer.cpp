#include "ui/reader/TextBasedBookViewer.h"

#include "base/ZNTBundledApp.h"
#include "core/Overloaded.h"
#include "ebook/formats/ZNTEBookRTF.h"
#include "ui/controls/ZNTControlLocks.h"
#include "ui/reader/TextDocumentLoader.h"
#include "ui/reader/TextPageList.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

using ZNTEBookLib::ZNTEBook;
using Locks = ZNTControlLocks::Locks;

// The text area; its first visible block is what a page turn compares with.
class TextBasedBookViewer::TextContentArea : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    using QPlainTextEdit::firstVisibleBlock;
};

namespace {

constexpr QSize kDesignedSize(300, 300);
constexpr QRect kListDesigned(-384, 2, 281, 494);

QPlainTextDocumentLayout* plainLayout(const QTextDocument* document)
{
    return document ? qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout()) : nullptr;
}

// The line of block that holds position (relative to the document), the
// block laid out first when it was not.
int lineInBlock(const QTextDocument* document, const QTextBlock& block, qint64 position)
{
    plainLayout(document)->ensureBlockLayout(block);
    const QTextLine line = block.layout()->lineForTextPosition(int(position - block.position()));
    return line.isValid() ? line.lineNumber() : 0;
}

} // namespace

TextBasedBookViewer::TextBasedBookViewer(QWidget* parent) : ReaderPane(parent)
{
    resize(kDesignedSize);
    setAutoFillBackground(true);                     // the pane paints its own background

    mTextContent = new TextContentArea(this);
    mTextContent->setObjectName(QStringLiteral("TextContent"));
    mTextContent->setGeometry(0, 0, kDesignedSize.width(), kDesignedSize.height());
    mTextContent->setFrameShape(QFrame::NoFrame);
    mTextContent->setReadOnly(true);
    mTextContent->setTextInteractionFlags(Qt::TextSelectableByMouse);
    mTextContent->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there: a bar that came and went would change the width, and so
    // the pages, as the text arrives.
    mTextContent->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mTextContent->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    mTextContent->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = mTextContent->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    // The selection hides while the area is not active.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, Qt::white);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    mTextContent->setPalette(palette);

    mThumbsList = new TextPageList(this);
    mThumbsList->setGeometry(kListDesigned);
    mThumbsList->hide();
    connect(mThumbsList, &QListWidget::currentRowChanged, this, [this] { ThumbsList_Change(); });

    ZNTControlLocks* locks = ZNTControlLocks::of(this);
    locks->setLocks(mTextContent, Locks(ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::right
                                        | ZNTControlLocks::bottom));
    locks->setLocks(mThumbsList, Locks(ZNTControlLocks::left | ZNTControlLocks::top | ZNTControlLocks::bottom));

    // The page icon: a small picture among the resources.
    const FolderItem icon = ZNTApplicationLib::ZNTBundledApp::shared().resource(QStringLiteral("textpage"),
                                                                               QStringLiteral("png"), QString());
    mmPageTemplate = icon.isNull() ? QImage() : QImage(icon.path());
    mThumbsList->setPageTemplate(mmPageTemplate);
}

TextBasedBookViewer::~TextBasedBookViewer()
{
    pp_releaseLoader();
}

QPlainTextEdit* TextBasedBookViewer::TextContent() const
{
    return mTextContent;
}

bool TextBasedBookViewer::canRenderBook(const std::shared_ptr<ZNTEBook>& book) const
{
    return std::dynamic_pointer_cast<ZNTEBookLib::ZNTEBookRTF>(book) != nullptr;
}

void TextBasedBookViewer::setBook(const std::shared_ptr<ZNTEBook>& book)
{
    if (book && !canRenderBook(book))
        return;
    mBook = book;
    if (!book) {
        update();
        return;
    }
    // A load still going reads the book no longer shown: it goes, unheard.
    pp_releaseLoader();
    mLoader = new TextDocumentLoader(this);
    TextDocumentLoader* loader = mLoader;
    loader->reportHandler = [this](const TextDocumentLoader::Report& report) {
        std::visit(Overloaded{
                       [this](const TextOpeningLoaded& r) { pp_showDocument(r.document->take(), false); },
                       [this](const TextDocumentLoaded& r) {
                           pp_showDocument(r.document ? r.document->take() : nullptr, true);
                       },
                   },
                   report);
    };
    loader->finishedHandler = [this, loader] {
        if (mLoader == loader)
            mLoader->deleteLater();
    };
    loader->killedHandler = loader->finishedHandler;
    loader->load(book->location(), mTextContent->font());
}

void TextBasedBookViewer::pp_releaseLoader()
{
    if (TextDocumentLoader* loader = mLoader.data()) {
        mLoader = nullptr;
        loader->handOverToApplication();
    }
}

bool TextBasedBookViewer::isLoading() const
{
    return mLoader && mLoader->isRunning();
}

void TextBasedBookViewer::pp_showDocument(std::unique_ptr<QTextDocument> loaded, bool whole)
{
    if (loaded) {
        QTextDocument* previous = mDocument;
        // The pane keeps the document: it goes after the area, an older child.
        mDocument = loaded.release();
        mDocument->setParent(this);
        // A plain-text layout lays out only what is shown: a whole book is
        // never laid out at once.
        mDocument->setDocumentLayout(new QPlainTextDocumentLayout(mDocument));
        mTextContent->setDocument(mDocument);
        if (previous)
            previous->deleteLater();
        mWhole = whole;
        // Another text: the pages and the list of the one before go, so that
        // the count below rebuilds them whatever their number.
        mCurIndex = 0;
        mPageCount = 0;
        mThumbsList->blockSignals(true);
        mThumbsList->setPageCount(0);
        mThumbsList->blockSignals(false);
        pp_recomputePages();
        if (textShownHandler)
            textShownHandler();
    }
    if (whole && loadedHandler)
        loadedHandler();
}

// ---- Counting pages

TextBasedBookViewer::FirstScreen TextBasedBookViewer::pp_firstScreen() const
{
    // What the area's own hit test finds at (0, H - 5) with its first line
    // at the top, worked out from the blocks' layouts: the area may be
    // scrolled anywhere meanwhile.
    FirstScreen first;
    QPlainTextDocumentLayout* layout = plainLayout(mDocument);
    if (!layout)
        return first;
    const qreal target = mTextContent->viewport()->height() - 5 - mDocument->documentMargin();
    qreal top = 0;
    int lines = 0;
    QTextBlock block = mDocument->firstBlock();
    QRectF bounds = layout->blockBoundingRect(block);
    while (block.next().isValid() && top + bounds.bottom() <= target) {
        top += bounds.height();
        lines += block.layout()->lineCount();
        block = block.next();
        bounds = layout->blockBoundingRect(block);
    }
    const QTextLayout* text = block.layout();
    const qreal y = target - top;
    int offset = 0;
    int line = 0;
    for (int i = 0; i < text->lineCount(); ++i) {
        const QTextLine row = text->lineAt(i);
        const QRectF rect = row.naturalTextRect();
        if (rect.top() > y) {
            offset = qMin(offset, row.textStart());
        } else if (rect.bottom() <= y) {
            offset = qMax(offset, row.textStart() + row.textLength());
            line = i;
        } else {
            offset = row.xToCursor(0);
            line = i;
            break;
        }
    }
    first.characters = block.position() + offset;
    first.line = lines + line;
    return first;
}

void TextBasedBookViewer::pp_recomputePages()
{
    // The opening of a long book is shown, not counted: the pages are the
    // whole text's.
    if (!mBook || !mDocument || !mWhole)
        return;
    const FirstScreen first = pp_firstScreen();
    mLinesPP = first.line;
    mCharsPP = first.characters;
    const qint64 characters = mDocument->characterCount() - 1; // the last paragraph's end is no character
    qint64 pages = 0;
    if (characters > 0)
        pages = mCharsPP > 0 ? (characters + mCharsPP - 1) / mCharsPP : 1;
    mPageCount = pages;
    if (pages == mThumbsList->count())
        return;
    mBook->setNumberOfPages(pages);
    mThumbsList->blockSignals(true);
    mThumbsList->setPageCount(int(pages));
    mThumbsList->blockSignals(false);
    // Back to page 1, with its row chosen, whatever page was current.
    mCurIndex = 0;
    renderPage(1);
}

int TextBasedBookViewer::lineOfPosition(qint64 position) const
{
    if (!mDocument)
        return 0;
    const QTextBlock block = mDocument->findBlock(int(position));
    return block.isValid() ? block.firstLineNumber() + lineInBlock(mDocument, block, position) : 0;
}

int TextBasedBookViewer::topLine() const
{
    return mTextContent->verticalScrollBar()->value();
}

// ---- Pages

bool TextBasedBookViewer::renderPage(qint64 page)
{
    if (!mDocument || page < 1 || page > mPageCount || page == mCurIndex)
        return false;
    const qint64 start = (page - 1) * mCharsPP;
    const QTextBlock block = mDocument->findBlock(int(start));
    const int line = lineInBlock(mDocument, block, start);
    QScrollBar* bar = mTextContent->verticalScrollBar();
    const auto top = [this, bar] {
        const QTextBlock first = mTextContent->firstVisibleBlock();
        return std::pair(first.blockNumber(), bar->value() - first.firstLineNumber());
    };
    const auto before = top();
    bool moved = false;
    if (before != std::pair(block.blockNumber(), line)) {
        // The area's top line is a line number over the blocks' present line
        // counts (those not laid out yet count one), as is this one.
        bar->setValue(block.firstLineNumber() + line);
        moved = top() != before;
    }
    mCurIndex = page;
    // The list's own change then finds the page current and does nothing.
    if (mThumbsList->count() >= page)
        mThumbsList->setCurrentRow(int(page - 1));
    // The next page is laid out while nothing else waits, so that turning
    // to it only paints.
    QTimer::singleShot(0, this, [this, document = QPointer<QTextDocument>(mDocument), page] {
        if (document == mDocument && page == mCurIndex)
            pp_layOutPage(page + 1);
    });
    return moved;
}

void TextBasedBookViewer::pp_layOutPage(qint64 page)
{
    if (!mDocument || page < 1 || page > mPageCount)
        return;
    QPlainTextDocumentLayout* layout = plainLayout(mDocument);
    const qint64 end = qMin(page * mCharsPP, qint64(mDocument->characterCount()) - 1);
    for (QTextBlock block = mDocument->findBlock(int((page - 1) * mCharsPP));
         block.isValid() && block.position() <= end; block = block.next())
        layout->ensureBlockLayout(block);
}

void TextBasedBookViewer::ThumbsList_Change()
{
    const int row = mThumbsList->currentRow();
    if (row != -1)
        renderPage(row + 1);
}

void TextBasedBookViewer::showTOC(bool show)
{
    if (mThumbsList->isHidden() != show)
        return;
    if (show) {
        const int listWidth = int(mThumbsList->defaultRowHeight() * 2.0 / 3.0 + 20);
        mThumbsList->setGeometry(0, 0, listWidth, height());
        mTextContent->setGeometry(listWidth + 1, 0, width() - listWidth - 1, height());
    } else {
        mTextContent->setGeometry(0, 0, width(), height());
    }
    mThumbsList->setVisible(show);
    pp_recomputePages();
}

// ---- Look

QColor TextBasedBookViewer::backgroundColor() const
{
    return mTextContent->palette().color(QPalette::Base);
}

void TextBasedBookViewer::setBackgroundColor(const QColor& color)
{
    QPalette palette = mTextContent->palette();
    palette.setColor(QPalette::Base, color);
    mTextContent->setPalette(palette);
}

void TextBasedBookViewer::setRenderMode(qint64 mode)
{
    if (mode == mRenderMode || !renderModes().contains(mode))
        return;
    mRenderMode = mode;
    update();
}

// ---- Events

void TextBasedBookViewer::resizeEvent(QResizeEvent* event)
{
    ReaderPane::resizeEvent(event);                 // the locks have placed the controls
    Event_Resized();
}

void TextBasedBookViewer::Event_Resized()
{
    // A hidden area lays its text out when it is shown (showEvent counts then).
    if (mTextContent->isVisible())
        pp_recomputePages();
}

void TextBasedBookViewer::showEvent(QShowEvent* event)
{
    ReaderPane::showEvent(event);
    pp_recomputePages();
}
