// The cover of a book, its generated default cover, the shelf ribbon and the icons.
#include "BookTestSupport.h"

#include "base/ZNTBundledApp.h"
#include "core/gui/PictureUtilities.h"
#include "model/book/AppListItemGenericCover.h"
#include "support/ScreenshotSupport.h"

#include <thread>
#include <vector>


namespace {

// A failed load gives a null QImage and no error, and two null images compare equal, so an
// equality check against this result only means something when the resource really loads.
QImage resourcePicture(const QString& name)
{
    return QImage(ZNTApplicationLib::ZNTBundledApp::shared().resource(name, "png", QString()).path());
}

// Gives the template without any text for a cover kind, the reference the generated covers are
// compared with. Kind 0 is also what the tests expect when a book's format selects nothing more
// specific.
QImage templateBackground(qint64 kind)
{
    return AppListItemGenericCover(AppModelEnvironment::shared()->lists().coverInfoForType(kind)).cover();
}

QByteArray pngOf(const QImage& image)
{
    return ZNTCoreLib::zntPictureEncoded(image, "PNG");
}

QImage solid(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Stands in for a library that holds a single picture, under id 9. Its 20x30 size differs from the
// 40x50 record cover and the 300x400 template, so the cover tests can tell the source of a cover
// from its size alone.
class StoredPictures : public TestLibrary {
public:
    bool isValid() const override { return true; }
    QImage imageByID(qint64 id) const override { return id == 9 ? solid(20, 30, Qt::blue) : QImage(); }
};

class BookCoverTest : public BookTest {};

} // namespace

TEST_F(BookCoverTest, CoverComesFromRecordThenLibraryThenDefault)
{
    auto book = bookWith("Own Cover");
    book->book()->setCover(pngOf(solid(40, 50, Qt::yellow)));
    EXPECT_EQ(book->imageForCover().size(), QSize(40, 50));

    auto library = std::make_shared<StoredPictures>();
    auto stored = bookWith("Stored");
    stored->resource()->setId(4);
    stored->resource()->setPictureID(9);
    stored->resource()->setOwner(library);
    EXPECT_EQ(stored->imageForCover().size(), QSize(20, 30));
    // The same book is asked again after its picture id changes to one the library answers with a
    // null image. Getting the template size instead of 20x30 shows that the earlier library
    // picture is not kept and that a null answer falls through to the generated cover.
    stored->resource()->setPictureID(10);
    EXPECT_EQ(stored->imageForCover().size(), templateBackground(0).size()) << "no row: generated";
    // This book has neither cover bytes nor an owner library, so the fallback must work without
    // any library to ask.
    EXPECT_EQ(bookWith("Loose")->imageForCover().size(), templateBackground(0).size());
}

TEST_F(BookCoverTest, RibbonFollowsTheFirstStatusAndNeverReachesTheCover)
{
    const QImage green = resourcePicture("ribbonGreen");
    ASSERT_FALSE(green.isNull());
    struct Row { const char* why; qint64 status; const char* ribbon; };
    // The rows combine flags to fix the precedence: finished, then in use, then scheduled.
    // Favorite on its own selects no ribbon.
    const Row rows[] = {{"finished wins", AppBook::Finished | AppBook::InUse | AppBook::Scheduled, "ribbonGreen"},
                        {"in use over scheduled", AppBook::InUse | AppBook::Scheduled, "ribbonRed"},
                        {"scheduled", AppBook::Scheduled, "ribbonGrey"},
                        {"favourite only", AppBook::Favorite, nullptr},
                        {"nothing", 0, nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        auto book = bookWith("Ribboned");
        // Plain white makes a ribbon pixel easy to tell from the cover, and 100x120 must come back
        // unchanged from image(), because the position computed below relies on the shelf picture
        // not being scaled.
        const QByteArray coverBytes = pngOf(solid(100, 120, Qt::white));
        book->book()->setCover(coverBytes);
        book->setStatus(r.status);
        const QImage shelf = book->image();
        ASSERT_EQ(shelf.size(), QSize(100, 120));
        if (r.ribbon) {
            const QImage ribbon = resourcePicture(r.ribbon);
            // The band of the ribbon sits on the cover's top right corner.
            const QPoint inBand(25, 10);
            // The point must be fully opaque: a translucent ribbon pixel would be blended with the
            // white cover, and the exact colour comparison below would fail even with the right
            // ribbon in place.
            ASSERT_EQ(qAlpha(ribbon.pixel(inBand)), 255);
            // The ribbon is aligned to the right edge, so its x is shifted by the difference in
            // widths while y stays the same. With a ribbon 40 pixels wide, for example, the point
            // (25, 10) would land on (85, 10) of the cover.
            const QPoint onCover(shelf.width() - ribbon.width() + inBand.x(), inBand.y());
            EXPECT_EQ(shelf.pixelColor(onCover).rgb(), ribbon.pixelColor(inBand).rgb());
        } else {
            EXPECT_EQ(shelf.pixelColor(95, 5).rgb(), QColor(Qt::white).rgb());
        }
        EXPECT_EQ(book->book()->cover(), std::optional<QByteArray>(coverBytes)) << "record cover untouched";
        // Asked after image() has drawn the shelf picture, so a ribbon painted into an image
        // shared with the cover would show up here.
        EXPECT_EQ(book->imageForCover().pixelColor(95, 5).rgb(), QColor(Qt::white).rgb());
    }
}

TEST_F(BookCoverTest, DefaultCoverUsesTheTemplateOfTheBookKind)
{
    struct Row { const char* format; qint64 kind; };
    // Formats match in either case, and question marks or a format without a template of its own
    // fall back to kind 0.
    const Row rows[] = {{"pdf", 2}, {"PDF", 2}, {"cbz", 1}, {"cbr", 1}, {"epub", 0},
                        {"???", 0}, {"????", 0}, {"doc", 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(AppBook::coverTypeForFormat(r.format), r.kind);
        auto book = bookWith("A Title", QString(), {"Ann"});
        book->addFormat(formatAt(r.format, outsidePath(QStringLiteral("book.") + r.format)));
        const QImage cover = AppBook::bookCoverDefault(book.get());
        const QImage background = templateBackground(r.kind);
        ASSERT_EQ(cover.size(), background.size());
        // The frame corner shows which background was used.
        EXPECT_EQ(cover.pixelColor(2, 2).rgb(), background.pixelColor(2, 2).rgb());
        // Together with the corner pixel this separates two failures: a wrong template changes the
        // corner, while missing text would leave the picture equal to the background.
        EXPECT_FALSE(ZNTCoreLib::zntPictureEqual(cover, background)) << "text was written";
    }
    EXPECT_EQ(AppBook::coverTypeForFormat(QString()), 0);
    EXPECT_EQ(AppBook::bookCoverDefault(bookWith("No format").get()).size(), templateBackground(0).size());
}

TEST_F(BookCoverTest, DefaultCoverOfAnUntitledBookIsThePlainTemplate)
{
    auto book = bookWith(QString());
    // A pdf normally selects kind 2, as the table in the previous test shows. Without a title the
    // expected picture is nevertheless the kind 0 template, with nothing written on it.
    book->addFormat(formatAt("pdf", outsidePath("x.pdf")));
    const QImage plain = AppBook::bookCoverDefault(book.get());
    const QImage ebook = templateBackground(0);
    EXPECT_EQ(plain.size(), QSize(300, 400));
    // QImage equality also compares the pixel format, so both sides are converted to the same one
    // before their contents are compared.
    EXPECT_EQ(plain.convertToFormat(QImage::Format_ARGB32), ebook.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(AppBook::bookCoverDefault(nullptr).size(), ebook.size());
}

TEST_F(BookCoverTest, TextBlocksFollowEachOther)
{
    // A book without authors: the publisher starts 60 pixels below the
    // picture's top, well above where it would follow the title.
    auto withAuthors = bookWith("T", QString(), {"Ann"});
    withAuthors->book()->setPublisher("Publisher");
    auto noAuthors = bookWith("T");
    noAuthors->book()->setPublisher("Publisher");
    const QImage a = AppBook::bookCoverDefault(withAuthors.get());
    const QImage b = AppBook::bookCoverDefault(noAuthors.get());
    const QImage background = templateBackground(0);
    // Returns the first row, from the given one down, that differs from the empty template, or -1
    // when none does. It looks at columns 30 to 269 and so skips 30 pixels on each side of a 300
    // pixel wide cover.
    auto firstChangedRowFrom = [&background](const QImage& cover, int from) {
        for (int y = from; y < cover.height(); ++y)
            for (int x = 30; x < 270; ++x)
                if (cover.pixelColor(x, y).rgb() != background.pixelColor(x, y).rgb())
                    return y;
        return -1;
    };
    const int titleTop = firstChangedRowFrom(a, 0);
    ASSERT_GE(titleTop, 60) << "the title starts inside the active rectangle";
    const int publisherInB = firstChangedRowFrom(b, 60);
    // The scan starts at 60, so the one value that can fail here is -1, for no change found; that
    // value would slip past the upper bound below.
    EXPECT_GE(publisherInB, 60);
    EXPECT_LT(publisherInB, titleTop + 5) << "the publisher block starts at 60, not below the title";
}

// Default covers drawn on several threads at once (an export, the book
// form's save) are the covers each book has drawn alone, on every template,
// publisher lines that wrap, are cut or left out included; the texts are
// read first, so the threads never touch a book.
TEST_F(BookCoverTest, CoversDrawnOnSeveralThreadsAtOnceAreTheCoversDrawnAlone)
{
    const char* formats[] = {"epub", "pdf", "cbz"};
    QList<AppBook::DefaultCoverText> texts;
    QList<QImage> alone;
    // The different moduli vary title width, author count, publisher length and template
    // independently. Book 7, for instance, gets three W's, one author, a publisher of nine repeats
    // and the pdf template; every fourth book, from 0 on, has no publisher.
    for (int i = 0; i < 24; ++i) {
        QStringList authors;
        for (int a = 0; a <= i % 7; ++a)
            authors << QStringLiteral("Writer Number %1").arg(a + i);
        auto book = bookWith(QStringLiteral("The %1 Long Winter of a Lighthouse Keeper %2").arg(QString(i % 5 + 1, u'W')).arg(i),
                             QString(), authors);
        book->book()->setPublisher(i % 4 == 0 ? QString() : QStringLiteral("Harbour Press ").repeated(i % 4 * 3));
        book->addFormat(formatAt(QString::fromLatin1(formats[i % 3]), QStringLiteral("/nowhere/b.") + formats[i % 3]));
        alone << AppBook::bookCoverDefault(book.get());
        texts << AppBook::defaultCoverText(book.get());
        // Drawing from the extracted text must match drawing from the book itself, otherwise the
        // threads below would be measured against the wrong reference.
        ASSERT_TRUE(alone.last() == AppBook::bookCoverDefault(texts.last()));
    }
    EXPECT_FALSE(AppBook::defaultCoverText(nullptr).valid);
    EXPECT_TRUE(AppBook::bookCoverDefault(AppBook::DefaultCoverText()) == AppBook::bookCoverDefault(nullptr));

    constexpr int kThreads = 4;
    // Each thread appends to its own list and the outer vector is not resized while they run, so
    // no lock is needed. The shared texts and reference covers are read through at(), which does
    // not detach a QList.
    std::vector<QList<QImage>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop variable changes, and then goes
        // out of scope, while the threads are still running.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
                for (qsizetype i = 0; i < texts.size(); ++i) {
                    // Each thread starts five books further on, so that different covers tend to
                    // be drawn at the same moment. Thread 3 begins at book 15, and its step 20
                    // wraps to (20 + 15) % 24 = 11.
                    const qsizetype n = (i + t * 5) % texts.size();
                    const QImage cover = AppBook::bookCoverDefault(texts.at(n));
                    // The last round keeps its covers for comparison after the join. The two
                    // earlier rounds add an entry just for a mismatch, so a correct thread ends
                    // with exactly 24 images.
                    if (round == 2)
                        drawn[std::size_t(t)] << cover.copy();   // kept past the thread's next drawing
                    else if (!(cover == alone.at(n)))
                        drawn[std::size_t(t)] << QImage();       // a wrong cover shows as a null one
                }
        });
    }
    // The results may be read only after the join, and destroying a std::thread that is still
    // joinable would end the process.
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(drawn[std::size_t(t)].size(), texts.size()) << "no wrong cover in the first rounds";
        for (qsizetype i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(drawn[std::size_t(t)].at(i) == alone.at((i + t * 5) % texts.size())) << i;
    }
}

// Title and authors push the publisher down: its line stays inside the
// template's active rectangle, off the frame, on every template, moved up
// when it would run past it and left out when no line of it fits (the
// publisher's pixels are where the covers with and without it differ).
TEST_F(BookCoverTest, ThePublisherLineStaysInsideTheFrame)
{
    const QStringList authors = {QStringLiteral("Ann Writer"), QStringLiteral("Bob Marley"), QStringLiteral("Carl Sagan")};
    struct Title { const char* text; bool written; };
    // The flag says whether a publisher line is required. For the longer title it may be absent,
    // but if something is drawn it must still lie inside the rectangle.
    const Title titles[] = {{"A Long Voyage North", true},
                            {"A Long Voyage Through the Quiet Harbours of the North", false}};
    struct Kind { const char* format; qint64 kind; };
    for (const Title& t : titles) {
        for (const Kind& k : {Kind{"epub", 0}, Kind{"cbz", 1}, Kind{"pdf", 2}}) {
            SCOPED_TRACE(std::string(t.text) + " on " + k.format);
            // Builds a new book on each call with everything but the publisher fixed, so any pixel
            // that differs between two results comes from the publisher. The common pixel format
            // makes the values directly comparable.
            const auto cover = [&](const QString& publisher) {
                auto book = bookWith(QString::fromLatin1(t.text), QString(), authors);
                book->addFormat(formatAt(k.format, outsidePath(QStringLiteral("book.") + k.format)));
                book->book()->setPublisher(publisher);
                return AppBook::bookCoverDefault(book.get()).convertToFormat(QImage::Format_ARGB32);
            };
            const QImage with = cover(QStringLiteral("Harbour and Lighthouse Press"));
            const QImage without = cover(QString());
            const std::optional<QRect> active =
                AppListItemGenericCover(AppModelEnvironment::shared()->lists().coverInfoForType(k.kind)).activeRect();
            ASSERT_TRUE(active);
            // Starts null and grows to the bounding box of the differing pixels. Differences at
            // (40, 300) and (90, 310) would give a box 51 wide and 11 high; no difference leaves
            // it empty.
            QRect drawn;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    if (with.pixel(x, y) != without.pixel(x, y))
                        drawn |= QRect(x, y, 1, 1);
            if (t.written) {
                saveScreenshot(with, QStringLiteral("default_cover_publisher_") + QLatin1String(k.format));
                EXPECT_FALSE(drawn.isEmpty()) << "the publisher is written";
            }
            EXPECT_TRUE(drawn.isEmpty() || active->contains(drawn))
                << "drawn " << drawn.top() << ".." << drawn.bottom() << ", active " << active->top() << ".."
                << active->bottom();
        }
    }
}

TEST(BookIcons, StatusAndFormatIcons)
{
    EXPECT_TRUE(AppBook::iconForStatus(3).isNull());
    EXPECT_TRUE(AppBook::iconForStatus(0).isNull());
    EXPECT_EQ(AppBook::iconForStatus(AppBook::Favorite), resourcePicture("favorite"));
    EXPECT_EQ(AppBook::iconForStatus(AppBook::Favorite, QSize(16, 16)).size(), QSize(16, 16));

    struct Row { const char* format; const char* icon; };
    // Question marks have an icon of their own, while an unknown format such as zzz gets the
    // general book icon and not a null image.
    const Row rows[] = {{"PDF", "mypdf"}, {"pdf", "mypdf"}, {"cbz", "mycomics"}, {"???", "multiformat"},
                        {"mobi", "mybooks"}, {"txt", "mybooks"}, {"zzz", "mybooks"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.format);
        EXPECT_EQ(AppBook::iconForFormat(QString(r.format)), resourcePicture(r.icon));
    }
    EXPECT_TRUE(AppBook::iconForFormat(QString()).isNull());
    EXPECT_TRUE(AppBook::iconForFormat(DBResourceFormatRef()).isNull());
}

TEST(BookIcons, ThumbnailsKeepTheirAspectRatio)
{
    // A square icon fitted into a wide box is centred with transparent sides.
    const QImage wide = AppBook::iconForFormat(QStringLiteral("pdf"), QSize(64, 16));
    ASSERT_EQ(wide.size(), QSize(64, 16));
    // A square icon in a 64x16 box is scaled to 16x16 and starts at (64 - 16) / 2 = 24, covering
    // columns 24 to 39. Columns 2 and 61 therefore fall in the transparent sides and column 32 in
    // the icon.
    EXPECT_EQ(qAlpha(wide.pixel(2, 8)), 0);
    EXPECT_EQ(qAlpha(wide.pixel(61, 8)), 0);
    EXPECT_GT(qAlpha(wide.pixel(32, 8)), 0);
    // A box with no width cannot hold a picture, so the result is null even though the status has
    // an icon to scale.
    EXPECT_TRUE(AppBook::iconForStatus(AppBook::Wished, QSize(0, 16)).isNull());
}
