#pragma once
// TextBasedBookViewer: the reader pane of text books (ZNTEBookRTF records:
// RTF, RTFD and plain text). The whole text shows, formatted, in one
// read-only scrolling area ("TextContent"); the pane cuts it into pages of
// one screenful each and can show a page list ("TextPageList", its table of
// contents) at its left. Designed 300 x 300; the area fills the pane, locked
// to all four edges; the list, hidden, lies off the pane at -384, 2 (281 x
// 494), locked to the left, top and bottom.
//
// Loading: setBook() hands the book's location to a worker
// (TextDocumentLoader), which reads the file and builds the document; the
// area shows it when it arrives and the pages are counted then. A long book
// shows its opening first, uncounted (no pages, no list) until the whole
// arrives. A book without text leaves the area and the list as they were,
// without a count.
//
// Pages, counted from the first screenful of the text, wherever the area is
// scrolled (so a count never depends on the reading position):
//  - C is the text position of the character at (0, H - 5) of that
//    screenful (H the area's visible height), mLinesPP the number of its
//    line (from 0);
//  - the page count N is the text's length / C, rounded up: the last part
//    is a page. A text that is not empty has at least one page (C = 0
//    included), an empty one none;
//  - page n begins at the line that holds character (n - 1) x C, so page 2
//    begins at line mLinesPP and the last page shows the end of the text.
// The count is made after loading, after every resize and whenever the list
// is shown or hidden. When N differs from the list's row count, the list is
// rebuilt (row r for page r + 1), N is stored as the book's page count (in
// the pane's own record: the reader works on a copy) and the pane turns to
// page 1 with row 0 selected; otherwise the view stays where it is.
//
// Turning to page p (renderPage, the list): p outside 1..N, or the page
// already current, answers false and changes nothing. Otherwise the line
// where the page begins becomes the area's top line (true when the view
// moved), p becomes current and its row is selected.
//
// The area lays out only what it shows (a plain-text layout, character
// formats only, which is what RTF documents hold here): a page turn and a
// count cost the blocks they touch, whatever the length of the book.
// Event-loop thread only.

#include "ui/reader/ReaderPane.h"

#include <QImage>
#include <QPointer>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QTextDocument;
class TextDocumentLoader;
class TextPageList;

class TextBasedBookViewer : public ReaderPane {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultRenderMode = 2;

    explicit TextBasedBookViewer(QWidget* parent = nullptr);
    ~TextBasedBookViewer() override;

    // ---- The renderer contract
    bool canRenderBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) const override; // a ZNTEBookRTF
    std::shared_ptr<ZNTEBookLib::ZNTEBook> book() const override { return mBook; }
    // A record of another class changes nothing; none drops the book (the
    // text and the list stay shown).
    void setBook(const std::shared_ptr<ZNTEBookLib::ZNTEBook>& book) override;
    bool renderPage(qint64 page) override;
    QColor backgroundColor() const override;
    void setBackgroundColor(const QColor& color) override;
    qint64 renderMode() const override { return mRenderMode; }
    void setRenderMode(qint64 mode) override;          // 0, 1 or 2; stored, the text unchanged
    QList<qint64> renderModes() const override { return {0, 1, 2}; }
    bool canDisplayTOC() const override { return true; }
    void showTOC(bool show) override;
    quint32 renderedPageNumber() const override { return quint32(mCurIndex); }

    // ---- What the pane shows and has counted
    QPlainTextEdit* TextContent() const;
    TextPageList* ThumbsList() const { return mThumbsList; }
    qint64 linesPerPage() const { return mLinesPP; }
    qint64 charactersPerPage() const { return mCharsPP; }
    qint64 pageCount() const { return mPageCount; }
    bool isLoading() const;                            // the worker is reading the book
    bool hasText() const { return mDocument != nullptr; }
    bool hasWholeText() const { return mDocument && mWhole; }
    int topLine() const;                               // the area's top visible line, from 0
    int lineOfPosition(qint64 position) const;         // the line holding a text position, from 0

    // Raised on the event loop when text was shown (the opening of a long
    // book, then the whole), and when a load ended: the whole text shown and
    // counted, or none found (benchmarks, tests).
    std::function<void()> textShownHandler;
    std::function<void()> loadedHandler;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void Event_Resized();
    void ThumbsList_Change();

private:
    struct FirstScreen {
        qint64 characters = 0;                         // C
        qint64 line = 0;                               // mLinesPP
    };
    // Shows a document: the whole text (counted), or the opening of a long
    // book (shown while the rest is read, not counted); none changes nothing.
    void pp_showDocument(std::unique_ptr<QTextDocument> document, bool whole);
    void pp_releaseLoader();
    void pp_recomputePages();
    FirstScreen pp_firstScreen() const;
    // Lays out the blocks of a page that is not shown yet.
    void pp_layOutPage(qint64 page);

    std::shared_ptr<ZNTEBookLib::ZNTEBook> mBook;
    qint64 mCurIndex = 0;
    qint64 mRenderMode = kDefaultRenderMode;
    qint64 mLinesPP = 0;
    qint64 mCharsPP = 0;
    qint64 mPageCount = 0;
    QImage mmPageTemplate;

    class TextContentArea;
    TextContentArea* mTextContent = nullptr;
    TextPageList* mThumbsList = nullptr;
    QPointer<TextDocumentLoader> mLoader;
    QTextDocument* mDocument = nullptr;                // the shown text; a child of the pane
    bool mWhole = false;                               // it is the whole text, not a long book's opening
};
