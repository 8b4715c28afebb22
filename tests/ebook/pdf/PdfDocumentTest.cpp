/*
 * Exercises ZNTPDFDocument from opening to saving: documents come from files, bytes or pictures,
 * are read, rendered, edited and written out. Saved files are judged by the tools qpdf and pdfinfo
 * as well as by opening them again, so a mistake shared by reader and writer still shows. Each
 * test works in a folder of its own. Pages count from 1, which leaves 0 free to mean no position;
 * reading at a position outside the document gives a neutral answer, whereas editing there raises
 * an exception. Small builders make the inputs an ordinary writer would not produce, such as deep
 * nesting, odd dates and a damaged table.
 */
#include "ebook/pdf/PdfFixtures.h"
#include "support/PrintQString.h"

#include "core/ZNTException.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFOutline.h"
#include "ebook/pdf/ZNTPDFPage.h"
#include "support/DiskFaults.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

using namespace ZNTPDFLib;
using namespace pdftest;

namespace {

// Gives a document object even when the file cannot be read, so callers have to ask isValid()
// rather than test the pointer.
std::shared_ptr<ZNTPDFDocument> open(const QString& path)
{
    return std::make_shared<ZNTPDFDocument>(FolderItem(path));
}

// Checks number, message and sender together, so an exception raised elsewhere for another reason
// does not pass. Only ZNTException is caught; other types leave the helper.
void expectInvalidPageException(const std::function<void()>& call)
{
    try {
        call();
        // Reached only if the call returned normally.
        ADD_FAILURE() << "no exception";
    } catch (const ZNTCoreLib::ZNTException& e) {
        EXPECT_EQ(e.errorNumber(), -50);
        EXPECT_EQ(e.message(), QStringLiteral("Invalid page index"));
        EXPECT_EQ(e.senderName(), QStringLiteral("ZNTPDFDocument"));
    }
}

// A one-page document whose catalogue holds an array nested depth deep,
// past what poppler parses: it reports a fault for every level it gives up.
QByteArray nestedCatalogue(int depth)
{
    // Objects are numbered in the order they are added: catalogue 1, page tree 2, page 3. The
    // references "2 0 R" and "3 0 R" are written out by hand and rely on that order.
    PdfBuilder pdf;
    const int catalogue =
        pdf.add("<< /Type /Catalog /Pages 2 0 R /Nest " + QByteArray("[ ").repeated(depth) + QByteArray("] ").repeated(depth) + ">>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>");
    return pdf.build(catalogue);
}

// What call writes to standard error (this process's file 2).
QByteArray standardErrorOf(const std::function<void()>& call)
{
    // Text still buffered from before belongs to the real standard error and must go there before
    // the redirection.
    std::fflush(stderr);
    // Keeps the real standard error open under another number, so that it can be put back
    // afterwards.
    const int saved = ::dup(2);
    // A file in memory takes the output, so nothing touches the disk. Redirecting file 2 itself
    // catches what a library writes by whatever interface, not just through stderr or std::cerr.
    const int capture = ::memfd_create("stderr", MFD_CLOEXEC);
    ::dup2(capture, 2);
    call();
    // Flushed before file 2 is put back; otherwise text still in the buffer would miss the capture
    // and appear on the real standard error.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QByteArray written;
    QFile file;
    // The position is shared between duplicated descriptors, so after the writing it stands at the
    // end and must be set back to 0. A QFile opened on a descriptor does not own it by default,
    // which is why the descriptor is closed separately.
    if (::lseek(capture, 0, SEEK_SET) == 0 && file.open(capture, QIODevice::ReadOnly))
        written = file.readAll();
    file.close();
    ::close(capture);
    return written;
}

} // namespace

// Poppler reports each fault of a hostile document as a line, as many times
// as it meets it; a document's reading writes a few of them, with the
// document's name, and how many more were left out.
TEST(PdfDocument, AHostileDocumentWritesAFewLinesOfItsFaults)
{
    PdfFolder folder;
    // 20000 levels put 80000 bytes of brackets into the catalogue, enough for a flood of messages
    // if each were passed on.
    const QString file = folder.write(QStringLiteral("nested.pdf"), nestedCatalogue(20000));
    const QByteArray written = standardErrorOf([&] {
        // The document lives and dies inside the captured call, so what it writes while being
        // destroyed is caught too.
        const ZNTPDFDocument document{FolderItem(file)};
        // Inside a lambda a failed assertion leaves only the lambda; the checks on the captured
        // text still run.
        ASSERT_TRUE(document.isValid());
        EXPECT_EQ(document.pageCount(), 1u);
        document.metaInfo();
        document.outlineRoot();
        document.text();
        EXPECT_FALSE(document.renderPage(1, QSize(20, 30)).isNull());
    });
    const QList<QByteArray> lines = written.trimmed().split('\n');
    // The limit holds for opening and all the reads above taken together, not for each of them.
    // The text is trimmed first, so a final line ending does not count as one more line.
    EXPECT_LE(lines.size(), 20) << written.left(2000).toStdString();
    EXPECT_TRUE(written.contains("nested.pdf")) << written.left(2000).toStdString();
    EXPECT_TRUE(written.contains("more messages of the PDF library left out")) << written.left(2000).toStdString();
}

TEST(PdfDocument, InvalidDocumentsAnswerNeutrally)
{
    PdfFolder folder;
    struct Row { const char* why; std::shared_ptr<ZNTPDFDocument> document; qint64 error; };
    // Error 1000 stands where no file could be read: none given, none there, or a folder. Where
    // bytes were at hand but are no PDF, the error is 0, so only isValid() tells that these
    // documents are unusable.
    const Row rows[] = {
        {"no file", std::make_shared<ZNTPDFDocument>(FolderItem()), 1000},
        {"missing file", open(folder.path(QStringLiteral("missing.pdf"))), 1000},
        {"a folder", open(QDir::tempPath()), 1000},
        {"not a PDF", open(folder.write(QStringLiteral("junk.pdf"), "this is no pdf")), 0},
        {"empty bytes", std::make_shared<ZNTPDFDocument>(QByteArray()), 0},
        {"a picture", std::make_shared<ZNTPDFDocument>(QImage(10, 10, QImage::Format_RGB32)), 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        const ZNTPDFDocument& d = *r.document;
        EXPECT_FALSE(d.isValid());
        EXPECT_EQ(d.error(), r.error);
        EXPECT_EQ(d.pageCount(), 0u);
        EXPECT_EQ(d.version(), QStringLiteral("0.0"));
        EXPECT_TRUE(d.text().isEmpty());
        EXPECT_TRUE(d.file().isNull());
        EXPECT_FALSE(d.data());
        EXPECT_EQ(d.outlineRoot(), nullptr);
        EXPECT_TRUE(d.metaInfo().isNull());
        // An invalid document has no page object at all. A valid one answers a position out of
        // range with an invalid page instead, so callers must be ready for both.
        EXPECT_EQ(d.page(1), nullptr);
        EXPECT_FALSE(d.locked());
        EXPECT_FALSE(d.allowsPrinting());
        // The middle of the 10 by 10 picture is fully transparent rather than white or black.
        EXPECT_TRUE(d.renderPage(1, QSize(10, 10)).pixelColor(5, 5).alpha() == 0) << "nothing drawn";
    }
}

TEST(PdfDocument, OpensFromFileAndBytes)
{
    PdfFolder folder;
    const QString path = folder.drawn();
    const auto fromFile = open(path);
    // The same file is read a second way, so the two documents can be checked against each other
    // and against the bytes on disk.
    const auto fromBytes = std::make_shared<ZNTPDFDocument>(readFile(path));
    ASSERT_TRUE(fromFile->isValid());
    ASSERT_TRUE(fromBytes->isValid());
    EXPECT_EQ(fromFile->pageCount(), 3u);
    EXPECT_EQ(fromBytes->pageCount(), 3u);
    EXPECT_EQ(fromFile->file().path(), QFileInfo(path).absoluteFilePath());
    EXPECT_TRUE(fromBytes->file().isNull()) << "a document from bytes has no file";
    EXPECT_EQ(fromFile->version(), QStringLiteral("1.4")) << "what QPdfWriter writes";
    EXPECT_EQ(*fromBytes->data(), readFile(path)) << "unedited: the bytes as read";
    EXPECT_FALSE(fromFile->locked());
    EXPECT_FALSE(fromFile->encrypted());
    // False here does not mean that the document is still locked: without encryption there is
    // nothing to unlock, whatever the password.
    EXPECT_FALSE(fromFile->unlock(QStringLiteral("anything"))) << "not encrypted";
    EXPECT_TRUE(fromFile->text().contains(QStringLiteral("Second page")));
}

TEST(PdfDocument, PagesByPositionNeverWrap)
{
    PdfFolder folder;
    const auto document = open(folder.drawn());
    const auto other = open(folder.drawn());
    // Positions 0 and 4 lie just outside the three pages. The answer is a page object that says it
    // is invalid, so it can be called without a null check.
    EXPECT_FALSE(document->page(0)->isValid());
    EXPECT_FALSE(document->page(4)->isValid());
    EXPECT_TRUE(document->page(3)->text().contains(QStringLiteral("Third")));
    EXPECT_EQ(document->indexOfPage(document->page(2)), 2u);
    // Both documents have the same content, so a page is recognised by the document it belongs to
    // and not by what is on it. The answer 0 cannot be mistaken for a position.
    EXPECT_EQ(document->indexOfPage(other->page(2)), 0u) << "a page of another document";
    EXPECT_EQ(document->indexOfPage(nullptr), 0u);
    const auto owner = document->page(2)->ownerDocument();
    // ownerDocument() makes a new wrapper on each call. Comparing pointers would therefore say
    // "different" for the same document; equal() looks at what is wrapped.
    EXPECT_TRUE(owner->equal(document.get())) << "another wrapper over the same document";
    EXPECT_NE(owner, document->page(2)->ownerDocument());
}

TEST(PdfDocument, MetaInfoIsReadAndWrittenBack)
{
    PdfFolder folder;
    const auto document = open(folder.drawn());
    Dictionary info = document->metaInfo();
    EXPECT_EQ(info.value(QStringLiteral("Title")).toString(), QStringLiteral("Fixture Title"));
    EXPECT_EQ(info.value(QStringLiteral("Creator")).toString(), QStringLiteral("Fixture maker"));
    EXPECT_TRUE(info.value(QStringLiteral("CreationDate")).toDateTime().isValid());

    // setMetaInfo() replaces the whole dictionary instead of merging into it. Whoever wants to
    // change one key must start from metaInfo() and write everything back.
    Dictionary values = Dictionary::create();
    values.setValue(QStringLiteral("Title"), QStringLiteral("Über Widgets"));
    values.setValue(QStringLiteral("Author"), QStringLiteral("Jane Doe"));
    values.setValue(QStringLiteral("Keywords"), QStringLiteral("widgets; tests"));
    values.setValue(QStringLiteral("ModDate"), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC));
    document->setMetaInfo(values);
    info = document->metaInfo();
    EXPECT_EQ(info.value(QStringLiteral("Title")).toString(), QStringLiteral("Über Widgets")) << "read after the edit";
    EXPECT_FALSE(info.hasKey(QStringLiteral("Creator"))) << "a key left out is removed";

    // The values are checked once more from outside, in the saved file, since the reads above only
    // show the document in memory.
    const QString out = folder.path(QStringLiteral("info.pdf"));
    ASSERT_TRUE(document->writeToFile(FolderItem(out)));
    EXPECT_TRUE(qpdfChecks(out));
    EXPECT_EQ(pdfinfoField(out, QStringLiteral("Title")), QStringLiteral("Über Widgets"));
    EXPECT_EQ(pdfinfoField(out, QStringLiteral("Author")), QStringLiteral("Jane Doe"));
    EXPECT_EQ(pdfinfoField(out, QStringLiteral("Keywords")), QStringLiteral("widgets; tests"));
    EXPECT_EQ(pdfinfoField(out, QStringLiteral("ModDate"), {QStringLiteral("-isodates")}),
              QStringLiteral("2021-03-04T05:06:07Z"));
    // A field that is absent compares equal to an empty string, so this holds if pdfinfo does not
    // list the creator.
    EXPECT_EQ(pdfinfoField(out, QStringLiteral("Creator")), QString());
}

// A date is answered at the day and hour its digits give, in the offset
// its zone gives, however the zone is written: the usual "-04'00'", a zone
// at the edges of the clock, "Z", one without its minutes or its
// apostrophes, a date without its seconds, an offset past any real zone.
// One whose digits name no day is none.
TEST(PdfDocument, InfoDatesKeepTheDayAndHourAsWritten)
{
    struct Row {
        const char* written;
        const char* answered;                        // ISO, with the offset; "" for none
    };
    // The first row shows why the zone matters: 22:15 at -04:00 is 02:15 on 1 July in UTC, so an
    // answer converted to UTC would name another day. In the last row, month 13 and day 40 name no
    // date at all.
    const Row rows[] = {
        {"D:20160630221500-04'00'", "2016-06-30T22:15:00-04:00"},
        {"D:20160630221500+14'00'", "2016-06-30T22:15:00+14:00"},
        {"D:20160630233000-12'00'", "2016-06-30T23:30:00-12:00"},
        {"D:20160630221500Z", "2016-06-30T22:15:00Z"},
        {"D:20160630221500-04'", "2016-06-30T22:15:00-04:00"},
        {"D:20160630234500+0530", "2016-06-30T23:45:00+05:00"},
        {"D:201607010115-04'00'", "2016-07-01T01:15:00Z"},
        {"D:20160630221500+25'00'", "2016-06-30T22:15:00+25:00"},
        {"D:20160630", "2016-06-30T00:00:00Z"},
        {"D:20161340221500Z", ""},
    };
    QTemporaryDir folder;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written);
        PdfBuilder pdf;
        const int catalog = pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
        // The date goes in as raw text, because a writer working from a QDateTime could not
        // produce these spellings. The number returned is needed to refer to the dictionary from
        // the trailer.
        const int info = pdf.add(QByteArray("<< /Title (Dated) /CreationDate (") + row.written + ") >>");
        QByteArray bytes = pdf.build(catalog);
        const QByteArray trailer = QByteArray("/Root 1 0 R /Info ") + QByteArray::number(info) + QByteArray(" 0 R >>");
        // The trailer is extended by replacing text, which works only while build() writes exactly
        // this Root entry for object 1; with no match the file would have no Info and the dated
        // rows would fail. The trailer comes after the objects and their table, so the offsets
        // recorded there stay right.
        bytes.replace(QByteArray("/Root 1 0 R >>"), trailer);
        // The rows share one path, and each overwrites the file of the row before.
        const QString path = folder.filePath(QStringLiteral("dated.pdf"));
        writeFile(path, bytes);
        const QDateTime answered = open(path)->metaInfo().value(QStringLiteral("CreationDate")).toDateTime();
        // An invalid QDateTime turns into an empty string, which is how the row without a date is
        // matched.
        EXPECT_EQ(answered.toString(Qt::ISODate), QString::fromLatin1(row.answered));
    }
}

TEST(PdfDocument, LockUnlockAndPermissions)
{
    PdfFolder folder;
    const QString plain = folder.drawn();
    const QString locked = folder.path(QStringLiteral("locked.pdf"));
    const QString restricted = folder.path(QStringLiteral("restricted.pdf"));
    // qpdf takes the user password first, then the owner password, then the key length. This file
    // needs a password to open.
    ASSERT_TRUE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"),
                                                 QStringLiteral("256"), QStringLiteral("--print=none"),
                                                 QStringLiteral("--extract=n"), QStringLiteral("--"), plain, locked}));
    // With an empty user password the file opens by itself but stays encrypted, and its
    // restrictions apply.
    ASSERT_TRUE(runTool(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                                                 QStringLiteral("256"), QStringLiteral("--print=none"),
                                                 QStringLiteral("--"), plain, restricted}));
    // opens is what unlock() must return, lockedAfter the state it must leave behind.
    struct Row { const char* why; QString file; const char* password; bool opens; bool lockedAfter; };
    const Row rows[] = {
        {"wrong password", locked, "nope", false, true},
        {"empty password", locked, "", false, true},
        {"user password", locked, "user", true, false},
        {"owner password", locked, "owner", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // Opened anew for each row, because a successful unlock() would carry over to the next
        // password.
        const auto document = open(r.file);
        // A locked document is a valid one: being locked is a state of its own and not a failure
        // to open.
        ASSERT_TRUE(document->isValid());
        EXPECT_TRUE(document->encrypted());
        EXPECT_TRUE(document->locked());
        EXPECT_EQ(document->unlock(QString::fromUtf8(r.password)), r.opens);
        EXPECT_EQ(document->locked(), r.lockedAfter);
        // Page count, page text and Info are read only after unlocking. The document still counts
        // as encrypted then, so encrypted() alone does not say whether it can be read.
        if (r.opens) {
            EXPECT_EQ(document->pageCount(), 3u);
            EXPECT_TRUE(document->page(1)->text().contains(QStringLiteral("Body text here")));
            EXPECT_EQ(document->metaInfo().value(QStringLiteral("Title")).toString(), QStringLiteral("Fixture Title"));
            EXPECT_TRUE(document->encrypted());
        }
    }
    // The name ends in an underscore because a variable called open would hide the function, which
    // is called again below.
    const auto open_ = open(restricted);
    EXPECT_FALSE(open_->locked()) << "no user password";
    EXPECT_TRUE(open_->encrypted());
    // Only printing was forbidden for this file, so the two permissions must be answered
    // separately.
    EXPECT_FALSE(open_->allowsPrinting());
    EXPECT_TRUE(open_->allowsCopying());
    EXPECT_TRUE(open(plain)->allowsPrinting());
}

// The edits build on each other, so their order matters. With the pages written as 1, 2, 3 and the
// copy as 2c: inserting gives 1 2 3 2c, exchanging gives 2c 2 3 1, removing the first gives 2 3 1,
// and removing the third leaves 2 3.
TEST(PdfDocument, EditsAreSeenByReadsAndRendersAndWritten)
{
    PdfFolder folder;
    const auto document = open(folder.drawn());
    const auto source = open(folder.drawn());
    // Append a copy of page 2 of another document, then move it to the front.
    document->insert(4, source->page(2));
    ASSERT_EQ(document->pageCount(), 4u);
    EXPECT_TRUE(document->page(4)->text().contains(QStringLiteral("Second page")));
    document->exchange(1, 4);
    EXPECT_TRUE(document->page(1)->text().contains(QStringLiteral("Second page")));
    EXPECT_TRUE(document->page(4)->text().contains(QStringLiteral("Body text")));
    // This is the original page 1, held while the pages around it change: it moves from position 4
    // to 3 and is then removed.
    const auto first = document->page(4);
    document->remove(1);
    EXPECT_EQ(document->pageCount(), 3u);
    EXPECT_EQ(document->indexOfPage(first), 3u) << "a page follows its moves";
    document->remove(3);
    EXPECT_FALSE(first->isValid()) << "removed from its document";

    // What remains: the old pages 2 and 3; renderPage draws the document as it is now.
    const QImage page1 = document->renderPage(1, QSize(300, 400));
    // The two pages have their boxes in different places, so a black centre for one and a white
    // centre for the other tells which page was drawn.
    EXPECT_TRUE(isBlack(page1, kBoxPage2.center().x(), kBoxPage2.center().y())) << "the old page 2";
    EXPECT_TRUE(isWhite(page1, kBoxPage1.center().x(), kBoxPage1.center().y()));

    document->page(1)->setBounds(ZNTPDFPage::mediaBox, QRectF(0, 100, 200, 300)); // keeps the text at the top
    document->page(2)->setRotation(90);
    const QString out = folder.path(QStringLiteral("edited.pdf"));
    ASSERT_TRUE(document->writeToFile(FolderItem(out)));
    EXPECT_TRUE(qpdfChecks(out));
    EXPECT_EQ(pdfinfoField(out, QStringLiteral("Pages")), QStringLiteral("2"));
    // Size and rotation are asked for as a page range, since pdfinfo lists them for single pages
    // only when given a first and a last page.
    const QString sizes = QString::fromUtf8(*runTool(QStringLiteral("pdfinfo"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), out}));
    // The rectangle is given as corner, width and height, so (0, 100, 200, 300) is a page of 200
    // by 300 points and not one reaching from 100 to 300.
    EXPECT_TRUE(sizes.contains(QRegularExpression(QStringLiteral("Page +1 size: +200 x 300 pts")))) << sizes.toStdString();
    EXPECT_TRUE(sizes.contains(QRegularExpression(QStringLiteral("Page +2 rot: +90")))) << sizes.toStdString();
    EXPECT_EQ(open(out)->page(1)->text(), QStringLiteral("Second page"));
    EXPECT_EQ(open(folder.drawn())->pageCount(), 3u) << "the file itself is untouched";
}

TEST(PdfDocument, PositionsOutsideTheDocumentRaise)
{
    PdfFolder folder;
    const auto document = open(folder.drawn());
    // With three pages, insert() takes positions 1 to 4, where 4 appends; 0 and 5 are the nearest
    // ones outside. For remove() and exchange() the range ends at 3.
    expectInvalidPageException([&] { document->insert(0, document->page(1)); });
    expectInvalidPageException([&] { document->insert(5, document->page(1)); });
    expectInvalidPageException([&] { document->remove(0); });
    expectInvalidPageException([&] { document->remove(4); });
    expectInvalidPageException([&] { document->exchange(1, 4); });
    EXPECT_EQ(document->pageCount(), 3u) << "nothing changed";
    // A missing page is treated differently from a bad position: the position is valid here, there
    // is just nothing to insert, so no exception is raised. The page at 9 is an invalid object,
    // not null.
    document->insert(1, nullptr);
    document->insert(1, document->page(9));
    EXPECT_EQ(document->pageCount(), 3u) << "no page or an invalid page: nothing";
    document->insert(2, document->page(1));
    EXPECT_EQ(document->pageCount(), 4u) << "a page of the same document is duplicated";
    EXPECT_EQ(document->page(2)->text(), document->page(1)->text());
}

TEST(PdfDocument, WritingReportsFailure)
{
    PdfFolder folder;
    const auto document = open(folder.drawn());
    // No target at all gives 1001, a target that cannot be written gives 1002. The error belongs
    // to the latest attempt, so the successful write below sets it back to 0.
    EXPECT_FALSE(document->writeToFile(FolderItem()));
    EXPECT_EQ(document->error(), 1001);
    EXPECT_FALSE(document->writeToFile(FolderItem(folder.path(QStringLiteral("no/such/folder/x.pdf")))));
    EXPECT_EQ(document->error(), 1002);
    document->serialize(FolderItem(folder.path(QStringLiteral("ok.pdf"))));
    EXPECT_EQ(document->error(), 0);
    EXPECT_EQ(pdfinfoField(folder.path(QStringLiteral("ok.pdf")), QStringLiteral("Pages")), QStringLiteral("3"));
}

TEST(PdfDocument, OnePageDocumentKeepsThePage)
{
    PdfFolder folder;
    const auto document = open(folder.drawn());
    // The page becomes a document of its own in memory. It has no file, and the document it came
    // from keeps its three pages.
    const auto single = document->page(2)->toPDFDocument();
    ASSERT_TRUE(single && single->isValid());
    EXPECT_TRUE(single->file().isNull());
    EXPECT_EQ(single->pageCount(), 1u);
    EXPECT_EQ(single->page(1)->text(), QStringLiteral("Second page")) << "fonts and text came along";
    const QString out = folder.path(QStringLiteral("single.pdf"));
    ASSERT_TRUE(single->writeToFile(FolderItem(out)));
    EXPECT_TRUE(qpdfChecks(out));
    EXPECT_EQ(pdfinfoField(out, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(document->pageCount(), 3u);
    // An invalid page gives no document, rather than an empty one.
    EXPECT_FALSE(document->page(9)->toPDFDocument());
}

TEST(PdfDocument, ADiskThatRefusesKeepsTheOldFileAndSaysWhy)
{
    PdfFolder folder;
    const auto document = open(folder.drawn());
    for (const RefusingDisk& disk : refusingDisks()) {
        SCOPED_TRACE(disk.why);
        QTemporaryDir out;
        // The old file has to be made before the disk starts refusing, since afterwards this write
        // could fail as well.
        const QString old = writeFile(out.path() + QStringLiteral("/old.pdf"), "old pages");
        {
            // The fault is held only within this block, around the one write under test; the old
            // file is read again after the handle has been let go.
            const std::shared_ptr<void> refusing = disk.make(out.path());
            if (!refusing)
                continue;                            // not to be had on this file system
            EXPECT_FALSE(document->writeToFile(FolderItem(old)));
        }
        EXPECT_EQ(document->error(), 1002);
        // The old content must survive byte for byte, so a save may not empty or overwrite the
        // target before the new content is known to be written.
        EXPECT_EQ(readFile(old), QByteArray("old pages"));
        // The failure text has to name the file and, in the next check, the cause that belongs to
        // this kind of refusal.
        EXPECT_TRUE(document->writeFailure().contains(QStringLiteral("Could not save “%1”.").arg(old)))
            << document->writeFailure().toStdString();
        EXPECT_TRUE(document->writeFailure().contains(QLatin1String(disk.words))) << document->writeFailure().toStdString();
    }
}

namespace {

// The publisher is put into the XML without escaping, so it must hold no markup characters. It
// ends up in an rdf:li, which is the spelling the checks below search for.
QByteArray publisherPacket(const QString& publisher)
{
    return "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           "<dc:publisher><rdf:Bag><rdf:li>"
         + publisher.toUtf8()
         + "</rdf:li></rdf:Bag></dc:publisher></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

// A one-page document with an Info dictionary and the packet given, as is.
QString pdfWithPacket(PdfFolder& folder, const QString& name, const QByteArray& packet)
{
    // The title goes into the Info dictionary and the publisher only into the packet, so the two
    // sources cannot be confused.
    const QString file = folder.path(name);
    QPdfWriter writer(file);
    writer.setTitle(QStringLiteral("Packet Title"));
    writer.setDocumentXmpMetadata(packet);
    QPainter painter(&writer);
    painter.drawText(QPointF(30, 50), QStringLiteral("Packet page"));
    painter.end();
    return file;
}

// Success is the empty string, so an ASSERT_EQ against QString() prints a readable word when the
// tool fails.
QString runQpdf(const QStringList& arguments)
{
    return runTool(QStringLiteral("qpdf"), arguments) ? QString() : QStringLiteral("qpdf failed");
}

// The last startxref points a few bytes off: the table is found again by a repair.
QString damagedXref(PdfFolder& folder, const QString& from, const QString& name)
{
    QByteArray bytes = readFile(from);
    // A file with incremental updates has one startxref for each of them, and reading starts from
    // the last, so that is the one to damage.
    const qsizetype at = bytes.lastIndexOf("startxref\n");
    if (at < 0)
        return {};
    const qsizetype end = bytes.indexOf('\n', at + 10);
    // "startxref" and its line ending take 10 bytes, so the number starts at at + 10 and ends
    // before the next line ending. An offset of 12345 becomes 12352, which no longer points at the
    // table.
    const qint64 offset = bytes.mid(at + 10, end - at - 10).toLongLong();
    bytes.replace(at + 10, end - at - 10, QByteArray::number(offset + 7));
    return folder.write(name, bytes);
}

} // namespace

// The packet is the document's own as it stands now, decoded from the bytes
// of its stream, whatever way the document came: from a file or its bytes,
// re-written by a tool after an update, encrypted, with a damaged table, or
// edited here and saved.
TEST(PdfDocument, XmpPacketIsTheDocumentsLatest)
{
    PdfFolder folder;
    // The two characters after the name take two and three bytes in UTF-8, so a packet read byte
    // by byte as Latin-1 would not match.
    const QString utf8 = pdfWithPacket(folder, QStringLiteral("utf8.pdf"), publisherPacket(QStringLiteral("Port Press \u00e9\u20ac")));
    // The encoder puts the byte order mark in front, which is how a reader can tell this packet
    // from UTF-8.
    QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QString utf16 = pdfWithPacket(folder, QStringLiteral("utf16.pdf"),
                                        toUtf16(QString::fromUtf8(publisherPacket(QStringLiteral("Quay Books \u00e9")))));
    // exiftool writes its change as an incremental update: the old packet stays in the file.
    const QString updated = folder.path(QStringLiteral("updated.pdf"));
    // exiftool changes the file in place, so it works on a copy; the first row still needs the
    // original.
    ASSERT_TRUE(QFile::copy(utf8, updated));
    ASSERT_TRUE(runTool(QStringLiteral("exiftool"), {QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                                                     QStringLiteral("-XMP-dc:Publisher=Tide House"), updated}));
    // Guards the input itself: if the old packet were gone, finding the new one would prove
    // nothing about choosing the latest.
    ASSERT_TRUE(readFile(updated).contains("Port Press")) << "the first packet is still in the file";
    // Made from the updated file, which holds two packets, so the repair has to arrive at the
    // later one as well.
    const QString damaged = damagedXref(folder, updated, QStringLiteral("damaged.pdf"));
    ASSERT_FALSE(damaged.isEmpty());
    const QString ownerOnly = folder.path(QStringLiteral("owner.pdf"));
    const QString userLocked = folder.path(QStringLiteral("user.pdf"));
    ASSERT_EQ(runQpdf({QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
                       QStringLiteral("--"), updated, ownerOnly}), QString());
    ASSERT_EQ(runQpdf({QStringLiteral("--encrypt"), QStringLiteral("user"), QStringLiteral("owner"), QStringLiteral("256"),
                       QStringLiteral("--"), updated, userLocked}), QString());

    // A null password means that unlock() is not called.
    struct Row { const char* why; QString file; const char* password; QString publisher; };
    const Row rows[] = {
        {"UTF-8", utf8, nullptr, QStringLiteral("Port Press \u00e9\u20ac")},
        {"UTF-16 with its mark", utf16, nullptr, QStringLiteral("Quay Books \u00e9")},
        {"an update's packet", updated, nullptr, QStringLiteral("Tide House")},
        {"a table found by repair", damaged, nullptr, QStringLiteral("Tide House")},
        {"encrypted, no user password", ownerOnly, nullptr, QStringLiteral("Tide House")},
        {"encrypted, unlocked", userLocked, "user", QStringLiteral("Tide House")},
    };
    for (const Row& r : rows) {
        for (const bool fromBytes : {false, true}) {
            SCOPED_TRACE(std::string(r.why) + (fromBytes ? " (bytes)" : " (file)"));
            const auto document = fromBytes ? std::make_shared<ZNTPDFDocument>(readFile(r.file)) : open(r.file);
            ASSERT_TRUE(document->isValid());
            if (r.password) {
                // Until the document is unlocked the packet reads as empty, so an empty answer
                // does not prove that the document has none.
                EXPECT_TRUE(document->xmpPacket().isEmpty()) << "locked";
                ASSERT_TRUE(document->unlock(QString::fromLatin1(r.password)));
            }
            const QString packet = document->xmpPacket();
            EXPECT_TRUE(packet.contains(QStringLiteral("<rdf:li>") + r.publisher + QStringLiteral("</rdf:li>"))) << packet.toStdString();
            // The old publisher is the right answer for the first row only; elsewhere its presence
            // would mean that an outdated packet was read.
            EXPECT_FALSE(r.publisher != QStringLiteral("Port Press \u00e9\u20ac") && packet.contains(QStringLiteral("Port Press")));
        }
    }

    // Edited here (its Info), saved, and read again: the packet goes with it.
    for (const bool fromBytes : {false, true}) {
        SCOPED_TRACE(fromBytes ? "edited (bytes)" : "edited (file)");
        const auto document = fromBytes ? std::make_shared<ZNTPDFDocument>(readFile(updated)) : open(updated);
        Dictionary values = Dictionary::create();
        values.setValue(QStringLiteral("Title"), QStringLiteral("Edited Title"));
        // Replacing the Info dictionary must leave the packet alone, both in memory and in the
        // file saved below.
        document->setMetaInfo(values);
        EXPECT_TRUE(document->xmpPacket().contains(QStringLiteral("Tide House")));
        // The two passes save under different names, so the second cannot succeed by reading what
        // the first one left.
        const QString saved = folder.path(fromBytes ? QStringLiteral("saved-bytes.pdf") : QStringLiteral("saved.pdf"));
        ASSERT_TRUE(document->writeToFile(FolderItem(saved)));
        const auto again = open(saved);
        EXPECT_EQ(again->metaInfo().value(QStringLiteral("Title")).toString(), QStringLiteral("Edited Title"));
        EXPECT_TRUE(again->xmpPacket().contains(QStringLiteral("<rdf:li>Tide House</rdf:li>")));
        // The superseded packet must not come back as the current one after saving, even though
        // the source file contained both.
        EXPECT_FALSE(again->xmpPacket().contains(QStringLiteral("Port Press")));
    }
}
