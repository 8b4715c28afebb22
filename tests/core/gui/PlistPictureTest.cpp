#include "core/ZNTXmlPlistParser.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace ZNTCoreLib;

// Through the Qt picture service, which the test program installs as the
// program does.
TEST(PlistPicture, PicturesAreWrittenAsTheirPngBytes)
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30));

    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("cover"), image);
    ZNTXmlPlistParser writer;
    writer.setData(root.toVariant());
    const ZNTXmlPlistParser reader(writer.toString());
    const QByteArray png = Dictionary::fromVariant(reader.data()).value(QStringLiteral("cover")).toByteArray();
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const QImage back = QImage::fromData(png, "PNG");
    EXPECT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixelColor(2, 1), QColor(10, 20, 30));

    // In arrays too, and a null picture leaves no trace.
    writer.setData(QVariantList{image, QImage(), QStringLiteral("after")});
    const QVariantList list = ZNTXmlPlistParser(writer.toString()).data().toList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_TRUE(list.at(0).toByteArray().startsWith("\x89PNG"));
    EXPECT_EQ(list.at(1).toString(), QStringLiteral("after"));

    // A picture is not a root value.
    writer.setData(image);
    EXPECT_EQ(writer.data().toList().size(), 3);
}
