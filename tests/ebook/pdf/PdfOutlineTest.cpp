/*
 * Checks an outline's whole life: entries are read from a PDF through ZNTPDFOutline wrappers,
 * moved, added and removed, then written to a second file and read from there again. The small
 * fixture has known labels, open flags and page targets, while a generated chain of entries tests
 * the depth bound. Edits go into the open document, so a test has to call writeToFile and open the
 * result before it can say anything about the saved form. Invalid entries and indexes outside the
 * children are checked as well.
 */
#include "ebook/pdf/PdfFixtures.h"

#include "ebook/pdf/PdfLibraries.h"

#include "core/ZNTException.h"
#include "ebook/pdf/ZNTPDFDestination.h"
#include "ebook/pdf/ZNTPDFDocument.h"
#include "ebook/pdf/ZNTPDFOutline.h"
#include "ebook/pdf/ZNTPDFPage.h"

using namespace ZNTPDFLib;
using namespace pdftest;

namespace {

std::shared_ptr<ZNTPDFDocument> outlined(PdfFolder& folder)
{
    return std::make_shared<ZNTPDFDocument>(FolderItem(folder.write(QStringLiteral("outlined.pdf"), outlinedPdf())));
}

// Lists the direct children in order and leaves out anything deeper, so the fixture's root gives
// three labels although its chapters have sections.
QStringList labels(const ZNTPDFOutline& entry)
{
    QStringList out;
    for (quint32 i = 0; i < entry.childCount(); ++i)
        out.append(entry.child(i)->label());
    return out;
}

// One page with an outline that is one chain `levels` deep: "Level 1",
// under it "Level 2", and so on, every entry open.
QByteArray deepOutlinePdf(int levels)
{
    PdfBuilder pdf;
    // The catalog, the page tree and the outline root name objects that get their numbers later,
    // so each is added empty here and filled by set() once those numbers are known.
    const int catalog = pdf.add({});
    const int pages = pdf.add({});
    const int page = pdf.add("<< /Type /Page /Parent " + QByteArray::number(pages) + " 0 R /MediaBox [0 0 300 400] >>");
    const auto ref = [](int n) -> QByteArray { return QByteArray::number(n) + " 0 R"; };
    const int outlines = pdf.add({});
    const int first = outlines + 1;
    for (int level = 1; level <= levels; ++level) {
        // The chain relies on add() giving consecutive numbers: self - 1 is the entry above and
        // self + 1 the one still to come. Adding another object inside this loop would break the
        // links.
        const int self = pdf.add({});
        const int parent = level == 1 ? outlines : self - 1;
        QByteArray entry = "<< /Title (Level " + QByteArray::number(level) + ") /Parent " + ref(parent) + " /Dest ["
                         + ref(page) + " /Fit]";
        // The count is that of the open entries below this one. With three levels, level 1 gets 2,
        // level 2 gets 1, and level 3 gets no child keys at all.
        if (level < levels)
            entry += " /First " + ref(self + 1) + " /Last " + ref(self + 1) + " /Count " + QByteArray::number(levels - level);
        pdf.set(self, entry + " >>");
    }
    pdf.set(outlines, "<< /Type /Outlines /First " + ref(first) + " /Last " + ref(first) + " /Count "
                          + QByteArray::number(levels) + " >>");
    pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /Outlines " + ref(outlines) + " >>");
    pdf.set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    return pdf.build(catalog);
}

// How deep an outline goes below `entry`, by its first children.
int depthBelow(std::shared_ptr<ZNTPDFOutline> entry)
{
    int depth = 0;
    // A loop and not a recursion, so a deep chain costs no stack here. The starting entry is not
    // counted: one without children gives 0.
    while (entry->childCount() > 0) {
        entry = entry->child(0);
        ++depth;
    }
    return depth;
}

} // namespace

TEST(PdfOutline, AnOutlineDeeperThanTheBoundIsReadToTheBoundAndWrittenBack)
{
    // Thousands of levels, each of which poppler reads with all its
    // ancestors, and each a call deeper in whatever walks the tree.
    PdfFolder folder;
    // 3000 has to stay above kMaxOutlineDepth, or the chain would end before the bound and the
    // test would no longer show that reading stops there.
    const QString path = folder.write(QStringLiteral("deep.pdf"), deepOutlinePdf(3000));
    const auto document = std::make_shared<ZNTPDFDocument>(FolderItem(path));
    const auto root = document->outlineRoot();
    ASSERT_TRUE(root);
    EXPECT_EQ(depthBelow(root), PdfLibraries::kMaxOutlineDepth);
    EXPECT_EQ(root->child(0)->child(0)->label(), QStringLiteral("Level 2"));
    // Written back (the tree walked again to make the copy's), it stays so.
    root->child(0)->setLabel(QStringLiteral("Top"));
    const QString out = folder.path(QStringLiteral("rewritten.pdf"));
    ASSERT_TRUE(document->writeToFile(FolderItem(out)));
    // The reread document is held by a temporary alone, so the root must stay usable after that
    // pointer has gone.
    const auto reread = std::make_shared<ZNTPDFDocument>(FolderItem(out))->outlineRoot();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->child(0)->label(), QStringLiteral("Top"));
    EXPECT_EQ(depthBelow(reread), PdfLibraries::kMaxOutlineDepth);
}

TEST(PdfOutline, TheFixtureIsSound)
{
    PdfFolder folder;
    // With both inputs checked by qpdf on their own, a failure in another test can be told apart
    // from a malformed fixture.
    EXPECT_TRUE(qpdfChecks(folder.write(QStringLiteral("outlined.pdf"), outlinedPdf())));
    EXPECT_TRUE(qpdfChecks(folder.write(QStringLiteral("off.pdf"), offOriginPdf())));
}

TEST(PdfOutline, ReadsTheTree)
{
    PdfFolder folder;
    const auto document = outlined(folder);
    const auto root = document->outlineRoot();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->isRoot());
    EXPECT_FALSE(root->removeFromParent());
    EXPECT_EQ(labels(*root), (QStringList{QStringLiteral("Chapter 1"), QStringLiteral("Chapter 2"),
                                          QStringLiteral("No destination")}));
    const auto chapter1 = root->child(0);
    EXPECT_TRUE(chapter1->isOpen());
    // Parents and owners are compared with equal() because two wrappers can stand for one entry,
    // as the end of this test shows; comparing pointers would prove nothing.
    EXPECT_TRUE(chapter1->parent()->equal(root.get()));
    EXPECT_TRUE(chapter1->owner()->equal(document.get()));
    const auto section12 = chapter1->child(1);
    EXPECT_FALSE(section12->isOpen());
    EXPECT_EQ(section12->index(), 1u);
    EXPECT_EQ(labels(*section12), QStringList{QStringLiteral("Section 1.2.1")});

    const auto destination = chapter1->child(0)->destination();
    ASSERT_TRUE(destination);
    // Pages count from 1 and entries from 0: this is the second page, while index 1 above is the
    // second child.
    EXPECT_EQ(document->indexOfPage(destination->page()), 2u);
    EXPECT_NEAR(destination->point().x(), 72, 1);
    EXPECT_NEAR(destination->point().y(), 300, 1);
    EXPECT_EQ(root->child(2)->destination(), nullptr) << "an entry without a destination";
    EXPECT_TRUE(root->child(0)->equal(root->child(0).get())) << "two wrappers, one entry";
    // A document without an outline gives a null root and not a root with no children, so callers
    // must test the pointer first.
    EXPECT_EQ(std::make_shared<ZNTPDFDocument>(FolderItem(folder.drawn()))->outlineRoot(), nullptr);
}

TEST(PdfOutline, ChildOutsideRaises)
{
    PdfFolder folder;
    const auto root = outlined(folder)->outlineRoot();
    try {
        // The root has children 0 to 2, so 3 is the first index outside. The exception is caught
        // by hand because its number and sender are checked too.
        root->child(3);
        ADD_FAILURE() << "no exception";
    } catch (const ZNTCoreLib::ZNTException& e) {
        EXPECT_EQ(e.errorNumber(), -50);
        EXPECT_EQ(e.senderName(), QStringLiteral("ZNTPDFOutline"));
    }
    EXPECT_THROW(root->insertChild(-1, std::make_shared<ZNTPDFOutline>()), ZNTCoreLib::ZNTException);
    // The refused insert must leave the tree as it was.
    EXPECT_EQ(root->childCount(), 3u);
}

TEST(PdfOutline, InvalidEntryAnswersNeutrally)
{
    // Passing nullptr makes a wrapper with no entry behind it, whereas the default constructor,
    // used in the editing test, makes a new and valid entry.
    ZNTPDFOutline invalid(nullptr);
    EXPECT_FALSE(invalid.isValid());
    EXPECT_EQ(invalid.childCount(), 0u);
    EXPECT_EQ(invalid.index(), 0u);
    EXPECT_TRUE(invalid.label().isEmpty());
    EXPECT_FALSE(invalid.isOpen());
    EXPECT_EQ(invalid.parent(), nullptr);
    EXPECT_EQ(invalid.owner(), nullptr);
    EXPECT_EQ(invalid.destination(), nullptr);
    // Without an entry even child(0) answers null, where a valid entry raises for an index outside
    // its children.
    EXPECT_EQ(invalid.child(0), nullptr);
    EXPECT_TRUE(invalid.isRoot());
    EXPECT_FALSE(invalid.removeFromParent());
    invalid.setLabel(QStringLiteral("x"));
    EXPECT_TRUE(invalid.label().isEmpty());

    ZNTPDFDestination none;
    EXPECT_EQ(none.page(), nullptr);
    EXPECT_EQ(none.point(), QPointF(0, 0));
    EXPECT_FALSE(ZNTPDFDestination(nullptr, QPointF(1, 1)).isValid());
}

TEST(PdfOutline, EditsAreWrittenBack)
{
    PdfFolder folder;
    const auto document = outlined(folder);
    const auto root = document->outlineRoot();
    // Move "Chapter 2" under "Chapter 1", first; add a new entry at the end.
    const auto chapter2 = root->child(1);
    // Inserting an entry that already has a parent moves it: the root drops from three children to
    // two, and the wrapper taken before the move still stands for the same entry.
    root->child(0)->insertChild(0, chapter2);
    EXPECT_EQ(labels(*root), (QStringList{QStringLiteral("Chapter 1"), QStringLiteral("No destination")}));
    EXPECT_EQ(chapter2->parent()->label(), QStringLiteral("Chapter 1"));
    auto added = std::make_shared<ZNTPDFOutline>();
    EXPECT_TRUE(added->isValid());
    EXPECT_FALSE(added->owner()->isValid()) << "no document yet";
    added->setLabel(QStringLiteral("Appendix"));
    const auto point = std::make_shared<ZNTPDFDestination>(document->page(2), QPointF(0.1, 0.1));
    // 0.1 rounded to a float and widened again is 0.10000000149011612, so the exact comparison
    // fails if the point is kept as a double.
    EXPECT_EQ(point->point().x(), 0.10000000149011612) << "kept in single precision";
    added->setDestination(std::make_shared<ZNTPDFDestination>(document->page(2), QPointF(10, 20)));
    added->setDestination(std::make_shared<ZNTPDFDestination>());
    EXPECT_TRUE(added->destination()) << "an invalid destination leaves the old one";
    // An index equal to the child count is allowed and appends.
    root->insertChild(root->childCount(), added);
    EXPECT_TRUE(added->owner()->equal(document.get()));
    // The children are now "Chapter 1", "No destination" and "Appendix", so index 1 removes the
    // middle one.
    root->child(1)->removeFromParent();
    // An entry cannot go under its own child.
    root->child(0)->child(0)->insertChild(0, root->child(0));
    // Still two: the refused insert must not take "Chapter 1" out of the root before it gives up.
    EXPECT_EQ(root->childCount(), 2u);

    const QString out = folder.path(QStringLiteral("rewritten.pdf"));
    ASSERT_TRUE(document->writeToFile(FolderItem(out)));
    EXPECT_TRUE(qpdfChecks(out));
    const auto written = std::make_shared<ZNTPDFDocument>(FolderItem(out));
    const auto reread = written->outlineRoot();
    ASSERT_TRUE(reread);
    EXPECT_EQ(labels(*reread), (QStringList{QStringLiteral("Chapter 1"), QStringLiteral("Appendix")}));
    EXPECT_EQ(labels(*reread->child(0)),
              (QStringList{QStringLiteral("Chapter 2"), QStringLiteral("Section 1.1"), QStringLiteral("Section 1.2")}));
    EXPECT_TRUE(reread->child(0)->isOpen());
    // "Chapter 2" now comes first, so index 2 is "Section 1.2", which was closed in the source and
    // must stay closed.
    EXPECT_FALSE(reread->child(0)->child(2)->isOpen());
    const auto appendix = reread->child(1)->destination();
    ASSERT_TRUE(appendix);
    EXPECT_EQ(written->indexOfPage(appendix->page()), 2u);
    EXPECT_NEAR(appendix->point().x(), 10, 1);
    EXPECT_NEAR(appendix->point().y(), 20, 1);
}
