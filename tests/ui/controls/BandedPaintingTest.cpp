// Painting in bands (what the shelf and its covers do to keep Qt's raster engine off its thread pool) leaves the same pixels
// as one paint: no row lost or doubled at a band's edge, whatever the ratio.
#include "ControlTestSupport.h"

#include "platform/gui/ZNTBandedPainting.h"
#include "platform/gui/ZNTBandedScrollBarStyle.h"
#include "ui/controls/ZNTShelfItemSource.h"
#include "core/gui/PictureUtilities.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPaintEngine>
#include <QPicture>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QStyleOptionSlider>

namespace {

// A gradient, a translucent picture at a fractional place, antialiased
// rounded shapes and text: the fills and blends a shelf frame holds.
void drawScene(QPainter& painter, const QSize& size)
{
    QLinearGradient gradient(0, 0, 0, size.height());
    gradient.setColorAt(0, QColor(0x8B, 0x5A, 0x2B));
    gradient.setColorAt(1, QColor(0x20, 0x60, 0xC0));
    painter.fillRect(QRect(QPoint(0, 0), size), gradient);
    QImage picture(140, 205, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(200, 30, 30, 160));
    painter.drawImage(QPointF(13.5, 7.25), picture);
    painter.drawImage(QPoint(170, 31), picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 255, 255, 180));
    painter.drawRoundedRect(QRectF(30.3, 60.6, 250.2, 190.7), 5, 10);
    painter.setPen(Qt::black);
    painter.drawText(QRect(20, 100, 260, 120), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("A label wrapped over the lines of a tile"));
}

QImage transparentImage(const QSize& size, qreal ratio)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// A scene drawn the way a style draws a scroll bar: a translucent gradient
// over what lies beneath, then a clip that replaces the painter's, then the
// gradient again (drawn twice, any overlap of bands would show), a stroke
// and text. It leaves the painter as it found it.
void drawClipReplacingScene(QPainter& painter, const QRect& area)
{
    painter.save();
    QLinearGradient gradient(0, area.top(), 0, area.bottom());
    gradient.setColorAt(0, QColor(200, 30, 30, 120));
    gradient.setColorAt(1, QColor(30, 30, 200, 200));
    painter.fillRect(area, gradient);
    painter.setClipRect(area.adjusted(2, 5, -3, -9));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0, 0, 0, 90));
    painter.setBrush(QColor(255, 255, 255, 140));
    painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    painter.fillRect(area, gradient);
    painter.drawText(area, Qt::AlignCenter, QStringLiteral("band"));
    painter.restore();
}

// What the painter's engine may touch now, in device rows.
int rowsTheEngineMayTouch(QPainter& painter)
{
    return painter.paintEngine()->systemClip().boundingRect().height();
}

// A child that paints that scene, banded or not.
class SceneWidget : public QWidget {
public:
    SceneWidget(QWidget* parent, bool banded) : QWidget(parent), mBanded(banded) {}
    int bands = 0;                                   // of the last paint
    int tallestBand = 0;                             // device rows
    bool bandedPaints = true;                        // every paint went through the bands

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        bands = 0;
        if (!mBanded) {
            drawClipReplacingScene(painter, rect());
            return;
        }
        const bool banded = ZNTBandedPainting::paintInBandsWhateverTheClip(painter, rect(), [&] {
            ++bands;
            tallestBand = std::max(tallestBand, rowsTheEngineMayTouch(painter));
            drawClipReplacingScene(painter, rect());
        });
        if (!banded)
            drawClipReplacingScene(painter, rect());
        bandedPaints = bandedPaints && banded;
    }

private:
    const bool mBanded;
};

// The window shown, painted into its backing store as on screen, and read back.
QImage paintedOnScreen(QWidget* window)
{
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    window->repaint();
    return window->screen()->grabWindow(window->winId()).toImage();
}

// A parent whose paint lies under its children: stripes of several colours.
class StripedParent : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 3)
            painter.fillRect(QRect(0, y, width(), 3), QColor::fromHsv((y * 7) % 360, 200, 230));
    }
};

// The same pixels, or where they first differ and how many do.
::testing::AssertionResult samePixels(const QImage& got, const QImage& expected)
{
    if (got.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    const QImage a = got.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    QString first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            if (differing++ < 12)
                first += QString::asprintf("(%d, %d): %08x instead of %08x; ", x, y, a.pixel(x, y), b.pixel(x, y));
        }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at " << first.toStdString();
}

// A scroll bar whose style option (and its states) a test can make.
class OptionScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QStyleOptionSlider option() const
    {
        QStyleOptionSlider made;
        initStyleOption(&made);
        made.subControls = QStyle::SC_All;
        return made;
    }
};

} // namespace

TEST(BandedPainting, LeavesTheSamePixelsAsOnePaint)
{
    const QSize size(320, 257);                      // not a whole number of bands
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage whole = transparentImage(size, ratio);
        QImage banded = whole;
        {
            QPainter painter(&whole);
            drawScene(painter, size);
        }
        int bands = 0;
        {
            QPainter painter(&banded);
            ZNTBandedPainting::paintInBands(painter, QRect(QPoint(0, 0), size), [&](const QRect& band) {
                EXPECT_LE(band.height() * ratio, ZNTBandedPainting::kBandPixels);
                ++bands;
                drawScene(painter, size);
            });
        }
        EXPECT_GT(bands, 1);
        EXPECT_EQ(banded, whole);
    }
}

// An update of several cells: rectangles side by side and one below. Each
// call gets one rectangle of the region inside one band, together they are
// the region once, and the pixels are those of one paint clipped to it.
TEST(BandedPainting, ARegionOfSeveralRectanglesIsPaintedOneRectangleAtATime)
{
    const QSize size(320, 257);
    QRegion region(10, 20, 100, 150);
    region += QRect(150, 5, 120, 200);
    region += QRect(0, 230, 320, 27);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage whole = transparentImage(size, ratio);
        QImage banded = whole;
        {
            QPainter painter(&whole);
            painter.setClipRegion(region);
            drawScene(painter, size);
        }
        QRegion covered;
        {
            QPainter painter(&banded);
            ZNTBandedPainting::paintInBands(painter, region, [&](const QRect& part) {
                EXPECT_LE(part.height() * ratio, ZNTBandedPainting::kBandPixels);
                EXPECT_TRUE(region.contains(part)) << part.x() << "," << part.y();
                EXPECT_FALSE(covered.intersects(part)) << part.x() << "," << part.y();
                covered += part;
                drawScene(painter, size);
            });
        }
        EXPECT_TRUE((covered ^ region).isEmpty());
        EXPECT_EQ(banded, whole);
    }
}

// A cover drawn in its cell on a reader's worker is the same picture as one
// smooth paint of it, stretched (the stored shape) or in its own shape.
TEST(BandedPainting, ACoverInItsCellIsTheSameAsOneSmoothPaint)
{
    for (const QSize shape : {QSize(591, 768), QSize(600, 900)}) {
        QImage picture(shape, QImage::Format_RGB32);
        QPainter source(&picture);
        drawScene(source, picture.size());
        source.end();
        for (const QSize size : {QSize(150, 230), QSize(97, 301)}) {
            QImage expected(size, QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            QPainter painter(&expected);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(ZNTCoreLib::zntCoverPlace(shape, QRect(QPoint(0, 0), size)), picture);
            painter.end();
            EXPECT_EQ(ZNTShelfItemSource::coverInCell(picture, size), expected) << size.width() << "x" << size.height();
        }
    }
}

// Drawn band by band on screen, a scene that replaces its clip part-way
// leaves the pixels of one paint, for a child anywhere in its window (on a
// scaled screen it is drawn all at once, the same pixels again); the
// engine may touch at most kBandPixels device rows in each band, so no fill
// of it goes to Qt's thread pool.
TEST(BandedPainting, BandsOnScreenLeaveThePixelsOfOnePaintWhateverTheClip)
{
    struct Row { const char* why; QRect child; };
    const Row rows[] = {
        {"tall, at an odd place", QRect(13, 7, 17, 301)},
        {"wide and short", QRect(3, 40, 280, 15)},
        {"not a whole number of bands", QRect(0, 0, 40, 129)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QImage pictures[2];
        for (const bool banded : {false, true}) {
            StripedParent window;
            window.resize(320, 330);
            auto* child = new SceneWidget(&window, banded);
            child->setGeometry(r.child);
            pictures[banded] = paintedOnScreen(&window);
            // A scaled screen paints a widget through a transform of the
            // system clip: there the scene is drawn all at once.
            if (banded && window.devicePixelRatio() == 1) {
                EXPECT_TRUE(child->bandedPaints);
                EXPECT_EQ(child->bands, (r.child.height() + ZNTBandedPainting::kBandPixels - 1)
                                            / ZNTBandedPainting::kBandPixels);
                EXPECT_LE(child->tallestBand, ZNTBandedPainting::kBandPixels);
            }
        }
        EXPECT_TRUE(samePixels(pictures[1], pictures[0]));
    }
}

// On an image of its own, at any ratio and place, the same.
TEST(BandedPainting, BandsOnAnImageLeaveThePixelsOfOnePaintAtAnyRatio)
{
    const QRect area(0, 0, 23, 207);
    for (const qreal ratio : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage pictures[2];
        int tallest = 0;
        for (const bool banded : {false, true}) {
            QImage& picture = pictures[banded];
            picture = transparentImage(QSize(60, 240), ratio);
            QPainter painter(&picture);
            painter.fillRect(QRect(0, 0, 60, 240), QColor(40, 160, 90, 200));
            painter.translate(13, 7);
            if (!banded) {
                drawClipReplacingScene(painter, area);
                continue;
            }
            EXPECT_TRUE(ZNTBandedPainting::paintInBandsWhateverTheClip(painter, area, [&] {
                tallest = std::max(tallest, rowsTheEngineMayTouch(painter));
                drawClipReplacingScene(painter, area);
            }));
        }
        EXPECT_LE(tallest, ZNTBandedPainting::kBandPixels);
        EXPECT_TRUE(samePixels(pictures[1], pictures[0]));
    }
}

// Where the bands cannot hold what is drawn, nothing is drawn and the
// caller is told to draw directly.
TEST(BandedPainting, BandsRefuseWhatTheyCannotHold)
{
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    struct Row { const char* why; std::function<void(QPainter&)> set; };
    const Row rows[] = {
        {"a clip already set", [](QPainter& p) { p.setClipRect(10, 10, 50, 50); }},
        {"a rotation", [](QPainter& p) { p.rotate(30); }},
        {"a shear", [](QPainter& p) { p.shear(0.2, 0); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QPainter painter(&image);
        r.set(painter);
        bool drew = false;
        EXPECT_FALSE(ZNTBandedPainting::paintInBandsWhateverTheClip(painter, QRect(0, 0, 50, 50), [&] { drew = true; }));
        EXPECT_FALSE(drew);
    }
    QPicture picture;
    QPainter recording(&picture);
    EXPECT_FALSE(ZNTBandedPainting::paintInBandsWhateverTheClip(recording, QRect(0, 0, 50, 50), [] {}))
        << "another paint engine";
    // QWidget::render() (and grab()) paints through a system clip of its own.
    StripedParent parent;
    parent.resize(100, 200);
    auto* child = new SceneWidget(&parent, true);
    child->setGeometry(5, 5, 20, 150);
    renderAt(&parent, 1);
    EXPECT_FALSE(child->bandedPaints);
    EXPECT_EQ(child->bands, 0);
}

// The banded style draws a scroll bar exactly as the application's style
// does, in every state, both ways, at several sizes and places of the slider.
TEST(BandedScrollBarStyle, DrawsTheSamePixelsAsTheApplicationStyle)
{
    ZNTBandedScrollBarStyle* banded = ZNTBandedScrollBarStyle::shared();
    ASSERT_NE(banded, nullptr);
    QStyle* plain = QApplication::style();
    struct State { const char* why; QStyle::SubControls active; QStyle::State add; bool enabled; };
    const State states[] = {
        {"normal", QStyle::SC_None, {}, true},
        {"hover on the slider", QStyle::SC_ScrollBarSlider, QStyle::State_MouseOver, true},
        {"hover on an arrow", QStyle::SC_ScrollBarAddLine, QStyle::State_MouseOver, true},
        {"slider pressed", QStyle::SC_ScrollBarSlider, QStyle::State_Sunken, true},
        {"page pressed", QStyle::SC_ScrollBarAddPage, QStyle::State_Sunken, true},
        {"arrow pressed", QStyle::SC_ScrollBarSubLine, QStyle::State_Sunken, true},
        {"disabled", QStyle::SC_None, {}, false},
    };
    struct Size { Qt::Orientation orientation; QSize size; int maximum; int value; };
    const Size sizes[] = {
        {Qt::Vertical, {15, 697}, 1000000, 0},
        {Qt::Vertical, {15, 697}, 1000000, 480000},
        {Qt::Vertical, {17, 130}, 40, 40},
        {Qt::Horizontal, {1006, 15}, 300, 150},
        {Qt::Horizontal, {90, 16}, 5, 1},
    };
    for (const Size& z : sizes) {
        for (const State& s : states) {
            SCOPED_TRACE(testing::Message() << (z.orientation == Qt::Vertical ? "vertical " : "horizontal ")
                                            << z.size.width() << "x" << z.size.height() << " at " << z.value
                                            << ", " << s.why);
            OptionScrollBar bar(z.orientation);
            bar.resize(z.size);
            bar.setRange(0, z.maximum);
            bar.setPageStep(10);
            bar.setValue(z.value);
            bar.setEnabled(s.enabled);
            QStyleOptionSlider option = bar.option();
            option.activeSubControls = s.active;
            option.state |= s.add;
            QImage pictures[2];
            for (const bool viaBands : {false, true}) {
                QImage& picture = pictures[viaBands];
                // The bar's own size, as in its window: a style may draw a
                // line beside the bar, which the window clips away.
                picture = QImage(z.size, QImage::Format_ARGB32_Premultiplied);
                picture.fill(QColor(40, 160, 90, 200));
                QPainter painter(&picture);
                (viaBands ? static_cast<QStyle*>(banded) : plain)->drawComplexControl(QStyle::CC_ScrollBar, &option,
                                                                                       &painter, &bar);
            }
            EXPECT_TRUE(samePixels(pictures[1], pictures[0]));
        }
    }
}

// A bar scrolled frame after frame: the style's groove is kept once and
// copied under the slider, and every frame still has the application
// style's pixels, the slider anywhere on it, pressed or not, in either
// direction; a new size or state gets a groove of its own.
TEST(BandedScrollBarStyle, AKeptGrooveLeavesTheStylesPixelsWhereverTheSliderIs)
{
    ZNTBandedScrollBarStyle* banded = ZNTBandedScrollBarStyle::shared();
    ASSERT_NE(banded, nullptr);
    QStyle* plain = QApplication::style();
    struct Bar { const char* why; Qt::Orientation orientation; QSize size; int maximum; QStyle::State add; };
    const Bar bars[] = {
        {"a list's bar", Qt::Vertical, {15, 697}, 1000000, {}},
        {"its slider pressed", Qt::Vertical, {15, 697}, 1000000, QStyle::State_Sunken},
        {"a short range", Qt::Vertical, {15, 300}, 12, {}},
        {"sideways", Qt::Horizontal, {640, 15}, 5000, {}},
    };
    for (const Bar& b : bars) {
        SCOPED_TRACE(b.why);
        OptionScrollBar bar(b.orientation);
        bar.resize(b.size);
        bar.setRange(0, b.maximum);
        bar.setPageStep(28);
        int drawnBefore = -1;
        for (const int value : {0, 1, b.maximum / 7, b.maximum / 2, b.maximum - 1, b.maximum, b.maximum / 3}) {
            SCOPED_TRACE(value);
            bar.setValue(value);
            QStyleOptionSlider option = bar.option();
            option.state |= b.add;
            if (b.add & QStyle::State_Sunken)
                option.activeSubControls = QStyle::SC_ScrollBarSlider;
            QImage pictures[2];
            for (const bool viaBands : {false, true}) {
                pictures[viaBands] = QImage(b.size, QImage::Format_ARGB32_Premultiplied);
                pictures[viaBands].fill(QColor(40, 160, 90, 200));
                QPainter painter(&pictures[viaBands]);
                (viaBands ? static_cast<QStyle*>(banded) : plain)->drawComplexControl(QStyle::CC_ScrollBar, &option,
                                                                                       &painter, &bar);
            }
            EXPECT_TRUE(samePixels(pictures[1], pictures[0]));
            if (value == 1)
                drawnBefore = banded->testOnlyKeptGrooves();
        }
        // The places inside the range drew on the groove kept at the first of them.
        EXPECT_GE(drawnBefore, 1);
    }
}

// Scroll bars given the banded style look as they did on screen, both ways,
// at rest and with a slider pressed.
TEST(BandedScrollBarStyle, InstalledBarsLookAsBefore)
{
    QImage pictures[2][2];
    for (const bool installed : {false, true}) {
        StripedParent window;
        window.resize(300, 440);
        auto* tall = new OptionScrollBar(Qt::Vertical, &window);
        tall->setGeometry(270, 9, 15, 400);
        tall->setRange(0, 1000000);
        tall->setValue(250000);
        auto* wide = new OptionScrollBar(Qt::Horizontal, &window);
        wide->setGeometry(4, 415, 250, 16);
        wide->setRange(0, 30);
        wide->setValue(30);
        if (installed) {
            for (QScrollBar* bar : {static_cast<QScrollBar*>(tall), static_cast<QScrollBar*>(wide)}) {
                ZNTBandedScrollBarStyle::install(bar);
                EXPECT_EQ(bar->style(), ZNTBandedScrollBarStyle::shared());
            }
        }
        pictures[installed][0] = paintedOnScreen(&window);
        const QStyleOptionSlider option = tall->option();
        const QRect handle = tall->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, tall);
        sendMouse(tall, QEvent::MouseButtonPress, handle.center());
        EXPECT_TRUE(tall->isSliderDown());
        pictures[installed][1] = paintedOnScreen(&window);
        sendMouse(tall, QEvent::MouseButtonRelease, handle.center());
    }
    saveScreenshot(pictures[1][1], "banded-scroll-bars-pressed");
    EXPECT_TRUE(samePixels(pictures[1][0], pictures[0][0]));
    EXPECT_TRUE(samePixels(pictures[1][1], pictures[0][1]));
    // That the press shows is checked where the offscreen screen is not
    // scaled: scaled, its grab of the window did not show the press.
    if (qApp->devicePixelRatio() == 1)
        EXPECT_NE(pictures[0][1], pictures[0][0]) << "pressing the slider shows";
}
