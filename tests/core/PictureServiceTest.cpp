// The picture service seam of the lower layers, with a stand-in service
// (this test program has no Qt Gui).
#include "core/Dictionary.h"
#include "core/PictureService.h"
#include "core/ZNTXmlPlistParser.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace ZNTCoreLib;

namespace {

// A picture of our own kind, "encoded" as <format>:<pixels>.
struct Swatch {
    QByteArray pixels;
};

class SwatchService final : public StandInPictureService {
public:
    bool isPicture(const QVariant& value) const override { return value.metaType() == QMetaType::fromType<Swatch>(); }
    QVariant decode(const QByteArray& bytes) const override
    {
        return bytes.startsWith("PNG:") ? QVariant::fromValue(Swatch{bytes.mid(4)}) : QVariant();
    }
    QByteArray encode(const QVariant& picture, const char* format) const override
    {
        const QByteArray pixels = picture.value<Swatch>().pixels;
        return pixels.isEmpty() ? QByteArray() : QByteArray(format) + ':' + pixels;
    }
    std::optional<QByteArray> scaledCover(const QByteArray& picture, int width, int height) const override
    {
        return QByteArray::number(width) + 'x' + QByteArray::number(height) + ':' + picture;
    }
};

QVariant swatch(const QByteArray& pixels)
{
    return QVariant::fromValue(Swatch{pixels});
}

QString plistOf(const QVariant& value)
{
    Dictionary root = Dictionary::create();
    root.setValue(QStringLiteral("cover"), value);
    ZNTXmlPlistParser writer;
    writer.setData(root.toVariant());
    return writer.toString();
}

} // namespace

TEST(PictureService, WithoutAServiceBytesStayBytes)
{
    ScopedPictureService none(nullptr);
    EXPECT_FALSE(pictureService());
    EXPECT_FALSE(variantIsPicture(swatch("ab"))) << "only a QImage or a QPixmap is a picture then";
    EXPECT_FALSE(variantIsPicture(QByteArray("PNG:ab")));
    EXPECT_FALSE(decodedPicture("PNG:ab").isValid());
    EXPECT_TRUE(encodedPicture(swatch("ab"), "PNG").isEmpty());
    EXPECT_FALSE(pngOfPicture(swatch("ab")));
    EXPECT_FALSE(scaledCoverBytes("PNG:ab", 148, 192));
}

TEST(PictureService, EveryCallGoesThroughTheInstalledService)
{
    ScopedPictureService installed(std::make_shared<SwatchService>());
    EXPECT_TRUE(variantIsPicture(swatch("ab")));
    EXPECT_FALSE(variantIsPicture(QByteArray("ab")));
    EXPECT_EQ(decodedPicture("PNG:ab").value<Swatch>().pixels, QByteArray("ab"));
    EXPECT_FALSE(decodedPicture(QByteArray()).isValid()) << "empty bytes are never decoded";
    EXPECT_EQ(encodedPicture(swatch("ab"), "JPEG"), QByteArray("JPEG:ab"));
    EXPECT_TRUE(encodedPicture(swatch("ab"), nullptr).isEmpty()) << "no format, no bytes";
    EXPECT_EQ(pngOfPicture(swatch("ab")), QByteArray("PNG:ab"));
    EXPECT_FALSE(pngOfPicture(QByteArray("PNG:ab"))) << "bytes are no picture";
    EXPECT_FALSE(pngOfPicture(swatch(""))) << "a picture that cannot be encoded";
    EXPECT_EQ(scaledCoverBytes("c", 30, 40), QByteArray("30x40:c"));

    // A property list writes a picture as its PNG bytes, and none without a service.
    EXPECT_TRUE(plistOf(swatch("ab")).contains(QLatin1String("<data>") + QString::fromLatin1(QByteArray("PNG:ab").toBase64())));
    ScopedPictureService none(nullptr);
    EXPECT_FALSE(plistOf(swatch("ab")).contains(QLatin1String("cover")));
}

TEST(PictureService, AScopedInstallerPutsThePreviousOneBack)
{
    const PictureServiceRef program = pictureService(); // what the test program installed, if anything
    {
        const auto outer = std::make_shared<SwatchService>();
        ScopedPictureService first(outer);
        {
            ScopedPictureService second(nullptr);
            EXPECT_FALSE(pictureService());
        }
        EXPECT_EQ(pictureService(), outer);
    }
    EXPECT_EQ(pictureService(), program);
    const auto replaced = installPictureService(std::make_shared<SwatchService>());
    EXPECT_EQ(replaced, program) << "install answers the service it replaces";
    installPictureService(replaced);
}
