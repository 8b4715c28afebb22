// The window utilities on real widgets.
#include "platform/gui/ZNTContainerControl.h"
#include "platform/gui/ZNTGUIWindowUtilities.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

using namespace ZNTGUIUtilities;

namespace {

// Creates a child with an object name, the name numberOfControlsInView() matches against. The
// parent owns the result.
template <typename T>
T* named(QWidget* parent, const char* name)
{
    auto* widget = new T(parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

TEST(WindowUtilities, ScreenOffsetThroughANestedContainer)
{
    QWidget window;
    window.setGeometry(300, 200, 400, 300);
    auto* container = new ZNTContainerControl(&window);
    container->setGeometry(100, 50, 200, 200);
    auto* control = new QPushButton(container);
    control->setGeometry(10, 20, 50, 20);
    window.show();
    // Stops here if the window did not get the requested place, since the sums below build on it.
    ASSERT_EQ(window.geometry().topLeft(), QPoint(300, 200));
    // Adds up the whole parent chain: 300 + 100 + 10 = 410 across and 200 + 50 + 20 = 270 down.
    EXPECT_EQ(offsetsLocalToGlobal(control), QPoint(410, 270));
    EXPECT_EQ(offsetsLocalToGlobal(container), QPoint(400, 250));
    EXPECT_FALSE(offsetsLocalToGlobal(nullptr).has_value());
}

// The nesting is window, k, c1, inC1, c2, with direct beside k. It tells apart the two searches: a
// window yields its embedded containers at any depth, another control just its immediate children.
TEST(WindowUtilities, ContainersOfAWindowAndOfAControl)
{
    QWidget window;
    auto* k = new QFrame(&window);
    auto* c1 = new ZNTContainerControl(k);
    auto* inC1 = new QFrame(c1);
    auto* c2 = new ZNTContainerControl(inC1);
    auto* direct = new ZNTContainerControl(&window);
    ZNTContainerControl loose;                      // embedded nowhere
    QWidget other;
    new ZNTContainerControl(&other);                // another window's
    auto* ownWindow = new ZNTContainerControl(&window);
    ownWindow->setWindowFlags(Qt::Window);          // a window of its own, not embedded

    // c2 counts although it sits inside c1, while ownWindow is left out although the window is
    // still its parent.
    const QList<ZNTContainerControl*> ofWindow = containerControls(&window);
    EXPECT_EQ(ofWindow.size(), 3);
    for (ZNTContainerControl* c : {c1, c2, direct})
        EXPECT_TRUE(ofWindow.contains(c));
    EXPECT_EQ(containerControls(k), QList<ZNTContainerControl*>{c1});
    // Empty because c2 is a child of inC1 and not of c1 itself; asking inC1 finds it.
    EXPECT_EQ(containerControls(c1), QList<ZNTContainerControl*>{});
    EXPECT_EQ(containerControls(inC1), QList<ZNTContainerControl*>{c2});
    EXPECT_TRUE(containerControls(&loose).isEmpty());
    EXPECT_TRUE(containerControls(nullptr).isEmpty());
}

TEST(WindowUtilities, CountsTheMembersOfAControlSet)
{
    QWidget window;
    named<QLineEdit>(&window, "field");
    named<QLineEdit>(&window, "field");
    auto* box = new QFrame(&window);
    named<QLineEdit>(box, "Field");                 // inside a plain control: still the window's
    named<QLineEdit>(&window, "fieldName");         // no prefix matching
    named<QLabel>(&window, "caption");
    auto* pane = new ZNTContainerControl(&window);
    named<QLineEdit>(pane, "field");                // the container's own
    // Two fields directly in the window plus the one in box, whose capital letter makes no
    // difference. The field in pane belongs to the container and is counted when pane itself is
    // asked.
    EXPECT_EQ(numberOfControlsInView(QStringLiteral("field"), &window), 3);
    EXPECT_EQ(numberOfControlsInView(QStringLiteral("FIELD"), &window), 3);
    EXPECT_EQ(numberOfControlsInView(QStringLiteral("field"), pane), 1);
    // An empty name matches nothing, even though box has no object name and would equal it.
    EXPECT_EQ(numberOfControlsInView(QString(), &window), 0);
    EXPECT_EQ(numberOfControlsInView(QStringLiteral("field"), nullptr), 0);
}

TEST(WindowUtilities, ColoursTheLabelsOfTheViewOnly)
{
    QWidget window;
    auto* title = new QLabel(QStringLiteral("Title"), &window);
    title->setGeometry(0, 0, 100, 20);
    // Sits in a plain frame, so it still belongs to the window's view and must be coloured.
    auto* nested = new QLabel(QStringLiteral("Nested"), new QFrame(&window));
    auto* edit = new QLineEdit(&window);
    auto* pane = new ZNTContainerControl(&window);
    auto* paneLabel = new QLabel(QStringLiteral("Pane"), pane);
    // Taken before the call, to show that a label inside a container keeps its colour.
    const QColor before = paneLabel->palette().color(QPalette::WindowText);

    colorForLabelsInView(&window, Qt::white);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(nested->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(paneLabel->palette().color(QPalette::WindowText), before);
    EXPECT_NE(edit->palette().color(QPalette::WindowText), QColor(Qt::white));

    // The text is drawn in the colour: no dark pixel left on a dark background.
    title->setAutoFillBackground(true);
    // Copied after the colouring, so the white text colour is kept and just the background
    // changes.
    QPalette dark = title->palette();
    dark.setColor(QPalette::Window, Qt::black);
    title->setPalette(dark);
    const QImage shot = title->grab().toImage();
    // Counts pixels lighter than mid-grey. On the black background they can come from the text
    // alone, so a count above zero shows that the palette colour is really used for drawing.
    int bright = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            bright += qGray(shot.pixel(x, y)) > 128;
    EXPECT_GT(bright, 0);
    // A null view must be accepted without effect.
    colorForLabelsInView(nullptr, Qt::white);
}

TEST(WindowUtilities, BoundsRefuseAnEmptyRectangle)
{
    QWidget window;
    auto* control = new QPushButton(&window);
    control->setGeometry(10, 20, 30, 40);
    EXPECT_EQ(controlBounds(control), QRect(10, 20, 30, 40));
    EXPECT_FALSE(controlBounds(nullptr).has_value());

    // A width of zero or a negative height rejects the whole rectangle: the position (1, 2) is not
    // applied either.
    setControlBounds(control, QRect(1, 2, 0, 40));
    setControlBounds(control, QRect(1, 2, 30, -5));
    EXPECT_EQ(control->geometry(), QRect(10, 20, 30, 40));
    // Emptiness is judged by size alone, so a negative position is accepted and places the control
    // partly outside its parent.
    setControlBounds(control, QRect(-15, 5, 60, 25));
    EXPECT_EQ(control->geometry(), QRect(-15, 5, 60, 25));
    setControlBounds(nullptr, QRect(0, 0, 5, 5));
}
