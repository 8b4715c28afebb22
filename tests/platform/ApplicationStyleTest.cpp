// The application's style: the extension arrows of menu bars and tool bars
// are the ones of the style under it, pixel for pixel, in either direction,
// and the style is known by the name of the style under it.
#include "platform/gui/ZNTApplicationStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

namespace {

// Puts the test program's own style back.
class ApplicationStyle : public ::testing::Test {
protected:
    void SetUp() override
    {
        mName = QApplication::style()->name();
        ZNTApplicationStyle::install();
    }
    void TearDown() override { QApplication::setStyle(QStyleFactory::create(mName)); }

    QString mName;
};

// Every size, mode and state an arrow is drawn in gives the same picture.
void expectSameIcon(const QIcon& ours, const QIcon& beneath)
{
    ASSERT_FALSE(beneath.isNull());
    const QList<QSize> sizes = beneath.availableSizes();
    EXPECT_EQ(ours.availableSizes(), sizes);
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
            for (const QIcon::State state : {QIcon::Off, QIcon::On})
                EXPECT_EQ(ours.pixmap(size, mode, state).toImage(), beneath.pixmap(size, mode, state).toImage())
                    << "mode " << mode << ", state " << state;
    }
}

} // namespace

TEST_F(ApplicationStyle, ExtensionArrowsAreTheStylesBeneath)
{
    const std::unique_ptr<QStyle> beneath(QStyleFactory::create(mName));
    ASSERT_TRUE(beneath);
    struct Row {
        const char* why;
        QStyle::StandardPixmap which;
        Qt::LayoutDirection direction;
    };
    const Row rows[] = {
        {"menu bar, left to right", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
        {"menu bar, right to left", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
        {"vertical tool bar", QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        QStyleOption option;
        option.direction = r.direction;
        expectSameIcon(QApplication::style()->standardIcon(r.which, &option), beneath->standardIcon(r.which, &option));
    }
    // Without an option, the application's direction decides, as beneath.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    expectSameIcon(QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton),
                   beneath->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    QApplication::setLayoutDirection(Qt::LeftToRight);
    // The mirrored arrow is another picture: the rows above tell them apart.
    QStyleOption leftToRight, rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const QSize size(16, 10);
    EXPECT_NE(QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight).pixmap(size).toImage(),
              QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft).pixmap(size).toImage());
}

TEST_F(ApplicationStyle, IsKnownByTheNameOfTheStyleBeneath)
{
    ASSERT_FALSE(mName.isEmpty());
    EXPECT_EQ(ZNTApplicationStyle::applicationStyleName(), mName);
    EXPECT_TRUE(QApplication::style()->name().isEmpty()) << "a proxy has no name of its own";
}
