// The text pane: an RTF book of our writer and a plain-text book read on a
// worker and shown formatted; pages counted from the first screenful and
// rounded up; turning pages by number, by the page list and past the ends;
// the page list placed, painted and rebuilt as the pane is resized.
#include "support/ReferenceTools.h"
#include "support/ScreenshotSupport.h"
#include "ui/reader/ReaderTestSupport.h"

#include "ebook/formats/ZNTEBookPDF.h"
#include "ebook/formats/ZNTEBookRTF.h"
#include "ui/reader/TextBasedBookViewer.h"
#include "ui/reader/TextDocumentLoader.h"
#include "ui/reader/TextPageList.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace ReaderTest;

namespace {

class TextPaneTest : public ::testing::Test {
protected:
    // The pane alone in a shown window of that size, on the book at path.
    TextBasedBookViewer* open(const QString& path, const QSize& size = QSize(600, 500))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        pane = new TextBasedBookViewer(window.get());
        pane->setGeometry(QRect(QPoint(0, 0), size));
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        record = recordOf(path);
        EXPECT_TRUE(record);
        bool loaded = false;
        pane->loadedHandler = [&loaded] { loaded = true; };
        pane->setBook(record);
        EXPECT_TRUE(spinUntil([&] { return loaded; }));
        pane->loadedHandler = nullptr;
        return pane;
    }
    void resizePane(const QSize& size)
    {
        window->resize(size);
        pane->resize(size);
        QCoreApplication::processEvents();
    }
    QString book(const QString& name, const QByteArray& bytes) { return writeFile(dir.filePath(name), bytes); }
    QPlainTextEdit* text() const { return pane->TextContent(); }
    qint64 length() const { return text()->document()->characterCount() - 1; }
    // Where a text position is drawn in the area's viewport.
    QRect place(qint64 position) const
    {
        QTextCursor cursor(text()->document());
        cursor.setPosition(int(position));
        return text()->cursorRect(cursor);
    }
    bool shows(qint64 position) const { return text()->viewport()->rect().contains(place(position).center()); }

    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    TextBasedBookViewer* pane = nullptr;
    ZNTEBookLib::ZNTEBookRef record;
};

// Pixels darker than mid grey in rect of picture.
int inkIn(const QImage& picture, const QRect& rect)
{
    int ink = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (picture.rect().contains(x, y) && qGray(picture.pixel(x, y)) < 128)
                ++ink;
    return ink;
}

// Pixels of rect other than colour.
int otherThan(const QImage& picture, const QRect& rect, const QColor& colour)
{
    int other = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (picture.rect().contains(x, y) && picture.pixelColor(x, y) != colour)
                ++other;
    return other;
}

int redIn(const QImage& picture, const QRect& rect)
{
    int red = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (picture.rect().contains(x, y) && c.red() > 120 && c.green() < 90 && c.blue() < 90)
                ++red;
        }
    return red;
}

// The rectangle a word takes, from its first position to its end.
QRect wordRect(const QRect& from, const QRect& to)
{
    return QRect(QPoint(from.left(), from.top()), QPoint(to.left(), from.bottom()));
}

} // namespace

TEST_F(TextPaneTest, AnRtfBookOpensFormattedAtPageOne)
{
    open(book(QStringLiteral("Styled.rtf"), styledBook(400)));
    ASSERT_TRUE(pane->hasText());
    EXPECT_EQ(pane->renderedPageNumber(), 1u);
    EXPECT_EQ(pane->ThumbsList()->currentRow(), 0);
    EXPECT_EQ(pane->topLine(), 0);
    EXPECT_TRUE(text()->document()->toPlainText().startsWith(QStringLiteral("HEAVY and REDRUN\nHEAVY and REDRUN\n")));

    // Line 1 holds the bold and the red run, line 2 the same words plain.
    const QImage shown = text()->viewport()->grab().toImage();
    saveScreenshot(window.get(), QStringLiteral("rd1-text-pane"));
    const QRect boldWord = wordRect(place(0), place(5));
    const QRect plainWord = wordRect(place(17), place(22));
    const QRect redWord = wordRect(place(10), place(16));
    const QRect plainRedWord = wordRect(place(27), place(33));
    ASSERT_GT(inkIn(shown, plainWord), 20);
    EXPECT_GT(inkIn(shown, boldWord), inkIn(shown, plainWord) * 6 / 5) << "the bold run is drawn heavier";
    EXPECT_GT(redIn(shown, redWord), 10);
    EXPECT_EQ(redIn(shown, plainRedWord), 0);
    EXPECT_GT(boldWord.width(), plainWord.width()) << "bold glyphs are wider";
}

// A long book shows its opening while the rest is read: shown, not
// counted, no page to turn to; then the whole, counted.
TEST_F(TextPaneTest, ALongBookShowsItsOpeningFirst)
{
    struct Row {
        const char* why;
        const char* name;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"an RTF book", "Long.rtf", styledBook(4000)},
        {"a plain-text book", "Long.txt", plainBook(4000)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        ASSERT_GT(r.bytes.size(), TextDocumentLoader::kOpeningBytes);
        window = std::make_unique<QWidget>();
        window->resize(600, 500);
        pane = new TextBasedBookViewer(window.get());
        pane->resize(600, 500);
        window->show();
        QStringList seen;
        pane->textShownHandler = [&] {
            seen << QStringLiteral("%1 text, %2 pages, %3 rows, page 1 %4")
                        .arg(pane->hasWholeText() ? "whole" : "opening")
                        .arg(pane->pageCount())
                        .arg(pane->ThumbsList()->count())
                        .arg(pane->renderPage(1) || pane->renderedPageNumber() == 1 ? "shown" : "refused");
        };
        bool loaded = false;
        pane->loadedHandler = [&loaded] { loaded = true; };
        pane->setBook(recordOf(book(QString::fromLatin1(r.name), r.bytes)));
        ASSERT_TRUE(spinUntil([&] { return loaded; }));
        ASSERT_EQ(seen.size(), 2);
        EXPECT_EQ(seen.first(), QStringLiteral("opening text, 0 pages, 0 rows, page 1 refused"));
        EXPECT_TRUE(seen.last().startsWith(QStringLiteral("whole text, %1 pages").arg(pane->pageCount())));
        EXPECT_GT(pane->pageCount(), 10);
        EXPECT_TRUE(text()->document()->toPlainText().endsWith(QStringLiteral("THE END")));
    }
}

// A plain text in Latin-1 or Windows-1252 (written so by iconv) shows its
// accented letters and curly quotes, not a replacement character for each.
TEST_F(TextPaneTest, APlainTextInAWindowsCodePageShowsItsLetters)
{
    const QString utf8 = book(QStringLiteral("source.txt"),
                              "\xe2\x80\x9cIls avan\xc3\xa7" "aient\xe2\x80\x9d, dit l\xe2\x80\x99\xc3\xa9t\xc3\xa9 \xe2\x80\x93 fin.\n");
    for (const char* encoding : {"WINDOWS-1252", "LATIN1"}) {
        SCOPED_TRACE(encoding);
        // Latin-1 has no curly quotes: iconv writes what it can.
        const ToolResult converted = runToolForFixture(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                       QStringLiteral("-t"), QString::fromLatin1(encoding) + QStringLiteral("//TRANSLIT"), utf8});
        ASSERT_TRUE(converted.succeeded()) << converted.errorText.toStdString();
        ASSERT_TRUE(converted.standardOutput.contains("avan\xe7" "aient"));
        open(book(QString::fromLatin1(encoding) + QStringLiteral(".txt"), converted.standardOutput));
        const QString shown = text()->document()->toPlainText();
        EXPECT_TRUE(shown.contains(QStringLiteral("avan\u00e7aient"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("l\u2019\u00e9t\u00e9")) || shown.contains(QStringLiteral("l'\u00e9t\u00e9")))
            << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << shown.toStdString();
    }
}

// A plain text without a mark in UTF-16, or in the usual encodings of
// Chinese and Japanese books (written so by iconv), shows its letters: no
// NUL between them, no stranger's letters in their place.
TEST_F(TextPaneTest, APlainTextShowsItsLettersWhateverItsEncoding)
{
    const QString chinese = QStringLiteral("\u7b2c\u4e00\u7ae0\n\u5979\u8d70\u8fdb\u4e86\u5b89\u9759\u7684\u6e2f\u53e3\uff0c"
                                           "\u770b\u5230\u6e14\u6c11\u4eec\u6b63\u5728\u4fee\u8865\u6e14\u7f51\u3002\n");
    const QString japanese = QStringLiteral("\u9759\u304b\u306a\u6e2f\u306e\u671d\u3001\u6f01\u5e2b\u305f\u3061\u306f"
                                            "\u7db2\u3092\u76f4\u3057\u3066\u3044\u305f\u3002\n");
    const QString latin = QStringLiteral("Chapter One\nThe harbour was quiet; Zo\u00e9 mended the nets.\n");
    struct Row { const char* encoding; QString text; };
    const Row rows[] = {
        {"UTF-16LE", latin},
        {"UTF-16BE", latin},
        {"GB18030", chinese},
        {"SHIFT_JIS", japanese},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.encoding);
        const QString source = book(QStringLiteral("source.txt"), r.text.repeated(3).toUtf8());
        const ToolResult converted = runToolForFixture(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                                       QStringLiteral("-t"), QString::fromLatin1(r.encoding), source});
        ASSERT_TRUE(converted.succeeded()) << converted.errorText.toStdString();
        open(book(QString::fromLatin1(r.encoding) + QStringLiteral(".txt"), converted.standardOutput));
        const QString shown = text()->document()->toPlainText();
        EXPECT_TRUE(shown.startsWith(r.text.trimmed().section(u'\n', 0, 0))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(r.text.section(u'\n', 1, 1))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar(0))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(QChar::ReplacementCharacter)) << shown.toStdString();
    }
}

TEST_F(TextPaneTest, PagesAreTheTextByTheFirstScreenfulRoundedUp)
{
    struct Row {
        const char* why;
        const char* name;
        QByteArray bytes;
        bool rounded;                                // pages = length / C rounded up (else: exactly)
        qint64 pages;
    };
    const Row rows[] = {
        {"an RTF book", "Long.rtf", styledBook(300), true, 0},
        {"a plain-text book", "Long.txt", plainBook(300), true, 0},
        {"a text shorter than a screen", "Short.txt", "Three short words", false, 1},
        {"a one-line RTF", "Short.rtf", RtfWriter::write({run(QStringLiteral("Just this"), true)}).toLatin1(), false, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        open(book(QString::fromLatin1(r.name), r.bytes));
        ASSERT_TRUE(pane->hasText());
        const qint64 c = pane->charactersPerPage();
        if (r.rounded) {
            ASSERT_GT(c, 0);
            EXPECT_EQ(pane->pageCount(), (length() + c - 1) / c);
            EXPECT_GE(pane->pageCount(), 2);
            // C is what the area itself finds 5 points above its bottom, on
            // the first screenful; mLinesPP the line that holds it.
            const int height = text()->viewport()->height();
            const QTextCursor atBottom = text()->cursorForPosition(QPoint(0, height - 5));
            EXPECT_EQ(c, atBottom.position());
            EXPECT_EQ(pane->linesPerPage(), pane->lineOfPosition(c));
        } else {
            EXPECT_EQ(pane->pageCount(), r.pages);
        }
        EXPECT_EQ(pane->ThumbsList()->count(), pane->pageCount());
        EXPECT_EQ(record->numberOfPages(), pane->pageCount()) << "the pane's record has the count";
        EXPECT_EQ(pane->renderedPageNumber(), 1u);
    }

    // A record that already holds the count still gets its list and page 1.
    open(book(QStringLiteral("Again.txt"), plainBook(300)));
    const qint64 pages = pane->pageCount();
    const ZNTEBookLib::ZNTEBookRef counted = record;
    ASSERT_EQ(counted->numberOfPages(), pages);
    window = std::make_unique<QWidget>();
    window->resize(600, 500);
    pane = new TextBasedBookViewer(window.get());
    pane->resize(600, 500);
    window->show();
    bool again = false;
    pane->loadedHandler = [&again] { again = true; };
    pane->setBook(counted);
    ASSERT_TRUE(spinUntil([&] { return again; }));
    EXPECT_EQ(pane->ThumbsList()->count(), pages);
    EXPECT_EQ(pane->renderedPageNumber(), 1u);

    // Another book of as many pages in the same pane, read from page 3:
    // its own count and page 1 again.
    ASSERT_TRUE(pane->renderPage(3));
    const ZNTEBookLib::ZNTEBookRef other = recordOf(book(QStringLiteral("Other.txt"), plainBook(300)));
    ASSERT_EQ(other->numberOfPages(), 0);
    bool otherLoaded = false;
    pane->loadedHandler = [&otherLoaded] { otherLoaded = true; };
    pane->setBook(other);
    ASSERT_TRUE(spinUntil([&otherLoaded] { return otherLoaded; }));
    EXPECT_EQ(pane->pageCount(), pages);
    EXPECT_EQ(other->numberOfPages(), pages);
    EXPECT_EQ(pane->renderedPageNumber(), 1u);
    EXPECT_EQ(pane->ThumbsList()->currentRow(), 0);
    EXPECT_EQ(pane->topLine(), 0);

    // No room for a line: C is 0, and the text is one page.
    resizePane(QSize(600, 6));
    EXPECT_EQ(pane->charactersPerPage(), 0);
    EXPECT_EQ(pane->pageCount(), 1);
    EXPECT_EQ(pane->ThumbsList()->count(), 1);

    // Nothing to read: no text, no list, no count, no page.
    open(book(QStringLiteral("Empty.txt"), QByteArray()));
    EXPECT_FALSE(pane->hasText());
    EXPECT_EQ(pane->ThumbsList()->count(), 0);
    EXPECT_EQ(pane->pageCount(), 0);
    EXPECT_EQ(pane->renderedPageNumber(), 0u);
    EXPECT_FALSE(pane->renderPage(1));
}

TEST_F(TextPaneTest, TurningPages)
{
    open(book(QStringLiteral("Long.txt"), plainBook(300)));
    const qint64 last = pane->pageCount();
    ASSERT_GE(last, 4);
    const qint64 c = pane->charactersPerPage();
    struct Row {
        const char* why;
        qint64 page;
        bool answer;
        qint64 current;                              // afterwards
    };
    const Row rows[] = {
        {"page 0 is refused", 0, false, 1},
        {"one past the last is refused", last + 1, false, 1},
        {"the current page changes nothing", 1, false, 1},
        {"the next page", 2, true, 2},
        {"the last page", last, true, last},
        {"back to the first", 1, true, 1},
        {"a page in the middle", 3, true, 3},
        {"a page far below the unsigned wrap", -1, false, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const int topBefore = pane->topLine();
        EXPECT_EQ(pane->renderPage(r.page), r.answer);
        EXPECT_EQ(qint64(pane->renderedPageNumber()), r.current);
        EXPECT_EQ(pane->ThumbsList()->currentRow(), r.current - 1);
        if (!r.answer) {
            EXPECT_EQ(pane->topLine(), topBefore) << "a refused page does not move the view";
            continue;
        }
        // The page begins at the line of its first character: page 2 at mLinesPP.
        const qint64 first = (r.current - 1) * c;
        if (r.current == 2) {
            EXPECT_EQ(pane->topLine(), pane->linesPerPage());
        }
        if (r.current != last) {
            EXPECT_EQ(pane->topLine(), pane->lineOfPosition(first));
        }
        EXPECT_TRUE(shows(first));
    }
    // The last page shows the end of the text.
    pane->renderPage(last);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows(length() - 1)) << "the final part is a page";
}

TEST_F(TextPaneTest, ThePageListAtTheLeftShowsAndTurnsPages)
{
    open(book(QStringLiteral("Styled.rtf"), styledBook(400)), QSize(800, 600));
    const qint64 pagesWide = pane->pageCount();
    pane->showTOC(true);
    TextPageList* list = pane->ThumbsList();
    EXPECT_FALSE(list->isHidden());
    EXPECT_EQ(list->geometry(), QRect(0, 0, 190, 600));
    EXPECT_EQ(text()->geometry(), QRect(191, 0, 609, 600));
    EXPECT_GT(pane->pageCount(), pagesWide) << "a narrower text counted again";
    EXPECT_EQ(list->count(), pane->pageCount());

    // Row 4 is page 5.
    list->setCurrentRow(4);
    EXPECT_EQ(pane->renderedPageNumber(), 5u);
    EXPECT_EQ(pane->topLine(), pane->lineOfPosition(4 * pane->charactersPerPage()));

    // Each cell: the colour, the icon at the top centre, the number under it.
    list->scrollToTop();
    QCoreApplication::processEvents();
    const QImage cells = list->viewport()->grab().toImage();
    saveScreenshot(window.get(), QStringLiteral("rd1-text-pane-pages"));
    const QRect row1 = list->visualRect(list->model()->index(1, 0));
    ASSERT_EQ(row1.height(), TextPageList::kDefaultRowHeight);
    EXPECT_EQ(cells.pixelColor(row1.left() + 2, row1.top() + row1.height() - 4), TextPageList::kCellColour);
    const QImage icon = list->rowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.height(), qMin(TextPageList::kDefaultRowHeight - 20, int(list->viewport()->width() * 160 / 120)));
    const QRect number(row1.left(), row1.top() + TextPageList::kDefaultRowHeight - 20, row1.width(), 20);
    const int numberInk = inkIn(cells, number);
    EXPECT_GT(numberInk, 5) << "the page number under the icon";
    const QRect left(row1.left(), number.top(), row1.width() / 2 - 12, number.height());
    EXPECT_EQ(inkIn(cells, left), 0) << "the number is centred";
    const QRect iconArea(row1.left(), row1.top(), row1.width(), icon.height());
    EXPECT_GT(otherThan(cells, iconArea, TextPageList::kCellColour), icon.width() * icon.height() / 2) << "the icon";
    EXPECT_EQ(otherThan(cells, QRect(row1.left(), row1.top() + icon.height(), row1.width(), 236 - icon.height()),
                        TextPageList::kCellColour),
              0)
        << "nothing between the icon and the number";

    // Hidden again: the text takes the whole pane and is counted again.
    pane->showTOC(false);
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(text()->geometry(), QRect(0, 0, 800, 600));
    EXPECT_EQ(pane->pageCount(), pagesWide);
    pane->showTOC(false);                            // already hidden: nothing
    EXPECT_EQ(text()->geometry(), QRect(0, 0, 800, 600));
}

TEST_F(TextPaneTest, AResizeThatChangesTheCountStartsOverAndOneThatDoesNotKeepsTheView)
{
    open(book(QStringLiteral("Long.txt"), plainBook(300)), QSize(600, 500));
    const qint64 pages = pane->pageCount();
    ASSERT_TRUE(pane->renderPage(3));
    const int top = pane->topLine();

    // A point taller may leave the count as it was: then nothing moves.
    bool kept = false;
    for (int grow = 1; grow <= 4 && !kept; ++grow) {
        resizePane(QSize(600, 500 + grow));
        if (pane->pageCount() != pages)
            continue;
        kept = true;
        EXPECT_EQ(pane->renderedPageNumber(), 3u);
        EXPECT_EQ(pane->topLine(), top);
        EXPECT_EQ(pane->ThumbsList()->currentRow(), 2);
    }
    EXPECT_TRUE(kept) << "no small resize kept the count";

    // Half as high: about twice the pages, a new list, page 1 again.
    resizePane(QSize(600, 250));
    EXPECT_GT(pane->pageCount(), pages * 3 / 2);
    EXPECT_EQ(pane->ThumbsList()->count(), pane->pageCount());
    EXPECT_EQ(pane->renderedPageNumber(), 1u);
    EXPECT_EQ(pane->ThumbsList()->currentRow(), 0);
    EXPECT_EQ(pane->topLine(), 0);
    // And page 1 is chosen again even when it was current before.
    resizePane(QSize(600, 500));
    EXPECT_EQ(pane->pageCount(), pages);
    EXPECT_EQ(pane->renderedPageNumber(), 1u);
    EXPECT_EQ(pane->ThumbsList()->currentRow(), 0);
}

TEST(TextPane, ModesClassesAndKeys)
{
    TextBasedBookViewer pane;
    EXPECT_EQ(pane.renderModes(), (QList<qint64>{0, 1, 2}));
    EXPECT_EQ(pane.renderMode(), 2);
    pane.setRenderMode(1);
    EXPECT_EQ(pane.renderMode(), 1);
    pane.setRenderMode(3);
    EXPECT_EQ(pane.renderMode(), 1) << "not a mode: ignored";
    EXPECT_TRUE(pane.canDisplayTOC());
    EXPECT_TRUE(pane.canRenderBook(std::make_shared<ZNTEBookLib::ZNTEBookRTF>()));
    EXPECT_FALSE(pane.canRenderBook(std::make_shared<ZNTEBookLib::ZNTEBookPDF>()));
    EXPECT_FALSE(pane.canRenderBook(nullptr));
    // A record of another class changes nothing.
    pane.setBook(std::make_shared<ZNTEBookLib::ZNTEBookPDF>());
    EXPECT_EQ(pane.book(), nullptr);
    EXPECT_EQ(pane.backgroundColor(), QColor(Qt::white));
    pane.setBackgroundColor(QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(pane.backgroundColor(), QColor(0x10, 0x20, 0x30));

    // The page list leaves letters to the window (they turn pages there).
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, QStringLiteral("d"));
    QCoreApplication::sendEvent(pane.ThumbsList(), &letter);
    EXPECT_FALSE(letter.isAccepted());
}
