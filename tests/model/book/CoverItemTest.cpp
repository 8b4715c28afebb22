// Cover items and generic cover templates.
#include "model/book/AppBookCover.h"
#include "model/book/AppListItemGenericCover.h"
#include "model/book/AppModelEnvironment.h"

#include <gtest/gtest.h>

namespace {
// Sets a single key, so whatever else a cover reads from the template is absent and falls back to
// its default.
Dictionary templateWith(const char* key, const char* value)
{
    Dictionary d = Dictionary::create();
    d.setValue(QString(key), QString(value));
    return d;
}

QImage plain(int w, int h, QColor colour = QColor(30, 160, 30))
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}
} // namespace

TEST(GenericCover, ActiveRectNeedsExactlyFourNumbers)
{
    struct Row { const char* text; bool has; QRect rect; };
    // The number of parts decides whether there is a rectangle, not their quality: 10.9 is cut to
    // 10 and x counts as 0, while three or five parts give none.
    const Row rows[] = {{"10,20,300,400", true, QRect(10, 20, 300, 400)},
                        {"10.9,20,300,400", true, QRect(10, 20, 300, 400)},
                        {"x,20,300,400", true, QRect(0, 20, 300, 400)},
                        {"10,20,300", false, {}}, {"10,20,300,400,5", false, {}}, {"", false, {}}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const auto rect = AppListItemGenericCover(templateWith("activeRect", r.text)).activeRect();
        // Stops the test on a mismatch, so the comparison below runs only with an expected
        // rectangle.
        ASSERT_EQ(rect.has_value(), r.has);
        if (rect)
            EXPECT_EQ(*rect, r.rect);
    }
}

TEST(GenericCover, ColoursAreLeadingHexDigits)
{
    struct Row { const char* text; QColor colour; };
    // Reading stops at the first character that is no hex digit, so a leading # leaves no digits
    // and gives black. 80zz is read as 0x80, which lands in the blue byte. Of 12FF0000 the low
    // three bytes count, which is red.
    const Row rows[] = {{"FF0000", Qt::red}, {"#FF0000", Qt::black}, {"00ff00", QColor(0, 255, 0)},
                        {"", Qt::black}, {"80zz", QColor(0, 0, 0x80)}, {"12FF0000", Qt::red}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(AppListItemGenericCover(templateWith("titleColor", r.text)).titleColor(), r.colour);
    }
    EXPECT_EQ(AppListItemGenericCover(Dictionary()).publisherColor(), QColor(Qt::black));
}

TEST(GenericCover, BackgroundComesFromTheResources)
{
    const Dictionary entry = AppModelEnvironment::shared()->lists().coverInfoForType(qint64(1));
    ASSERT_FALSE(entry.isNull());
    AppListItemGenericCover comic(entry);
    EXPECT_FALSE(comic.cover().isNull());
    // The cover holds the dictionary of the lists itself, not a copy, so a change made through one
    // would show in the other.
    EXPECT_TRUE(entry.isSameObject(comic.data())) << "shared with the lists";
    Dictionary missing = Dictionary::create();
    missing.setValue(QStringLiteral("name"), QStringLiteral("no_such_picture"));
    missing.setValue(QStringLiteral("extension"), QStringLiteral("png"));
    // A template naming a picture that does not exist gives a null image, not an exception.
    EXPECT_TRUE(AppListItemGenericCover(missing).cover().isNull());
}

TEST(CoverItem, KindsLabelsAndTemplateFallback)
{
    const auto& lists = AppModelEnvironment::shared()->lists();
    const auto& labels = AppModelEnvironment::shared()->localizedLists();
    AppBookCover comic(1);
    EXPECT_FALSE(comic.hasCover());
    // Without a picture of its own the item shows the background of its kind's template, although
    // hasCover() stays false.
    EXPECT_EQ(comic.cover().size(), AppListItemGenericCover(lists.coverInfoForType(qint64(1))).cover().size());
    EXPECT_FALSE(comic.cover().isNull());
    EXPECT_EQ(comic.label(), labels.bookLabelForType("comic"));
    // A kind without an entry has an empty label, but still gets a picture: that of kind 0.
    AppBookCover odd(7);
    EXPECT_TRUE(odd.label().isEmpty());
    EXPECT_EQ(odd.cover().size(), AppListItemGenericCover(lists.coverInfoForType(qint64(0))).cover().size());
    EXPECT_EQ(AppBookCover(2).label(), QString("PDF"));
    EXPECT_EQ(AppBookCover(0).label(), labels.bookLabelForType("monogrph"));
}

TEST(CoverItem, ShelfPictureCarriesItsSizeInTheCorner)
{
    // The cover's green has a grey value of about 95, well above the limit of 60 used below, so a
    // dark corner pixel can only come from the label.
    const QImage own = plain(600, 800);
    AppBookCover item(own, 0);
    EXPECT_TRUE(item.hasCover());
    EXPECT_EQ(AppBookCover::sizeLabel(own.size()), QString("600 x 800"));
    const QImage shelf = item.image();
    // Ends the test if the size is wrong, before pixels that might lie outside the picture are
    // read.
    ASSERT_EQ(shelf.size(), QSize(600, 800));
    // The label box is dark and touches the bottom-right corner; the rest is the cover.
    EXPECT_LT(qGray(shelf.pixel(599, 799)), 60);
    EXPECT_EQ(shelf.pixelColor(10, 10), own.pixelColor(10, 10));
    EXPECT_EQ(shelf.pixelColor(590, 10), own.pixelColor(590, 10));
    // image() has to draw the label on a copy. Drawn on the stored picture, it would end up in the
    // cover itself.
    EXPECT_EQ(item.cover(), own) << "the item's picture is untouched";
    EXPECT_EQ(own.pixelColor(599, 799), QColor(30, 160, 30));

    // Without a picture of its own the shelf shows the template's background.
    AppBookCover generic(0);
    EXPECT_EQ(generic.image().size(), generic.cover().size());
}
