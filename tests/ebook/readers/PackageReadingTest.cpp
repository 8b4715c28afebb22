// A file read whole for a package reader: its bytes, never more memory
// than they take (a book's pictures are kept as read), and none past the cap.
#include "ebook/readers/PackageReading.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PackageReading, AFileIsReadIntoNoMoreThanItHolds)
{
    QTemporaryDir dir;
    const QString picture = writeFile(dir.filePath(QStringLiteral("cover.jpg")), QByteArray(3000, 'j'));
    const std::optional<QByteArray> bytes = PackageReading::readFileBytes(picture);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, QByteArray(3000, 'j'));
    EXPECT_LT(bytes->capacity(), 64 * 1024) << "the bytes keep a reserve of the cap's size";

    EXPECT_EQ(PackageReading::readFileBytes(picture, 3000), QByteArray(3000, 'j'));
    EXPECT_FALSE(PackageReading::readFileBytes(picture, 2999).has_value());
    EXPECT_FALSE(PackageReading::readFileBytes(dir.filePath(QStringLiteral("missing.jpg"))).has_value());
}
