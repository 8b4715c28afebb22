// A JPEG's frame size read from its markers, as an image reader reads its
// header: the size for what a decoder takes, none for what is no JPEG or
// does not read plainly.
#include "core/gui/PictureDecoding.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

QByteArray encodedPicture(const QSize& size, const char* format, bool progressive = false)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(40, 90, 160));
    QPainter(&picture).fillRect(QRect(QPoint(0, 0), size / 2), Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(picture));
    return bytes;
}

// The offset of the first marker FF m of bytes, from its FF.
qsizetype markerAt(const QByteArray& bytes, quint8 marker)
{
    for (qsizetype i = 2; i + 1 < bytes.size(); ++i) {
        if (quint8(bytes.at(i)) == 0xFF && quint8(bytes.at(i + 1)) == marker)
            return i;
    }
    return -1;
}

} // namespace

TEST(JpegFrameSize, ReadsTheFrameAReaderReads)
{
    struct Row {
        const char* why;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"baseline", encodedPicture(QSize(600, 900), "jpeg")},
        {"progressive", encodedPicture(QSize(321, 123), "jpeg", true)},
        {"one pixel", encodedPicture(QSize(1, 1), "jpeg")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QByteArray copy = row.bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const QSize read = QImageReader(&buffer).size();
        ASSERT_TRUE(read.isValid());
        EXPECT_EQ(ZNTCoreLib::zntJpegFrameSize(row.bytes), std::optional<QSize>(read));
    }
    // Fill bytes before a marker are a marker's own.
    QByteArray filled = encodedPicture(QSize(40, 30), "jpeg");
    filled.insert(2, "\xFF\xFF", 2);
    EXPECT_EQ(ZNTCoreLib::zntJpegFrameSize(filled), std::optional<QSize>(QSize(40, 30)));
}

TEST(JpegFrameSize, NoneForWhatIsNoJpegOrDoesNotReadPlainly)
{
    const QByteArray jpeg = encodedPicture(QSize(64, 48), "jpeg");
    const qsizetype frame = markerAt(jpeg, 0xC0);
    const qsizetype scan = markerAt(jpeg, 0xDA);
    ASSERT_GT(frame, 0);
    ASSERT_GT(scan, frame);
    QByteArray noLines = jpeg;
    noLines[frame + 5] = 0;                          // the number of lines given later (DNL)
    noLines[frame + 6] = 0;
    QByteArray fiveComponents = jpeg;
    fiveComponents[frame + 9] = 5;
    QByteArray strayByte = jpeg;
    strayByte.insert(scan, 'x');                     // a byte where a marker should be
    struct Row {
        const char* why;
        QByteArray bytes;
    };
    const Row rows[] = {
        {"nothing", QByteArray()},
        {"a PNG", encodedPicture(QSize(64, 48), "png")},
        {"cut before its first scan", jpeg.left(scan)},
        {"cut inside its frame header", jpeg.left(frame + 6)},
        {"a frame of no lines", noLines},
        {"a frame of five components", fiveComponents},
        {"a stray byte between segments", strayByte},
        {"the end of the image before a scan", jpeg.left(frame) + QByteArray("\xFF\xD9", 2)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(ZNTCoreLib::zntJpegFrameSize(row.bytes), std::nullopt);
    }
}
