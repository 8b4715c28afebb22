// The pictures of a Marvel record, downloaded from a stand-in picture host
// on a worker: the thumbnail, the images in order with failed downloads
// left out, and the first image, which never falls back to the thumbnail
// when the images have an address.
#include "MarvelTestSupport.h"

#include "webservices/marvel/ZNTMarvelComic.h"

#include <QImage>

using namespace ZNTMarvelLib;
using Sizes = ZNTWebServiceUtilities::imageSizes;
using Answer = StandInServer::Answer;

namespace {

// Makes the path and extension pair of a picture. The path stays without its extension because the
// record puts the size part between the two: "/t" becomes "/t/portrait_medium.png", or "/t.png" in
// full size.
QByteArray imageObject(const StandInServer& host, const char* path, const char* extension = "png")
{
    return R"({"path":")" + host.url(QString::fromLatin1(path)).toUtf8() + R"(","extension":")" + extension + R"("})";
}

Answer pngAnswer(int width, int height)
{
    return Answer::ok(pngOf(width, height), "image/png");
}

// Turns pictures into text such as "200x300 300x400", so that one comparison checks their number,
// order and identity.
QString sizes(const QList<QImage>& pictures)
{
    QStringList out;
    for (const QImage& picture : pictures)
        out.append(QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()));
    return out.join(QLatin1Char(' '));
}

// A null picture reads "none", which keeps a failed download apart from an empty list, which reads
// as empty text.
QString sizeOf(const QImage& picture)
{
    return picture.isNull() ? QStringLiteral("none") : sizes({picture});
}

} // namespace

TEST(MarvelPictures, DownloadedOnAWorker)
{
    StandInServer host;
    // Each routed picture has its own width and height, so the size alone tells which address a
    // result came from.
    host.route("GET", "/t/portrait_medium.png", pngAnswer(10, 15));
    host.route("GET", "/t.png", pngAnswer(100, 150));
    host.route("GET", "/a.png", pngAnswer(200, 300));
    host.route("GET", "/c.png", pngAnswer(300, 400));
    // The host answers this one with success, but the bytes can't be decoded; it must be left out
    // just like a picture that is not found.
    host.route("GET", "/broken.png", Answer::ok("not a picture", "image/png"));
    // "/gone.png" is not routed: 404.
    struct Row {
        const char* why;
        QByteArray json;
        const char* thumbnail;   // size 1 portrait
        const char* images;      // full size
        const char* first;       // full size
        // The requests the three calls below make, in order. In the first row "/a.png" appears
        // twice, as images() and firstImage() each download it. In the third row the failed first
        // image is followed by no request for "/t.png".
        QList<QByteArray> fetched;
    };
    const QByteArray thumb = R"("thumbnail":)" + imageObject(host, "/t");
    const Row rows[] = {
        {"images in order, failures left out",
         "{" + thumb + R"(,"images":[)" + imageObject(host, "/a") + "," + imageObject(host, "/gone") + "," + imageObject(host, "/broken")
             + "," + imageObject(host, "/c") + "]}",
         "10x15", "200x300 300x400", "200x300",
         {"/t/portrait_medium.png", "/a.png", "/gone.png", "/broken.png", "/c.png", "/a.png"}},
        {"no images: the first image is the thumbnail", "{" + thumb + "}", "10x15", "", "100x150",
         {"/t/portrait_medium.png", "/t.png"}},
        {"a first image that fails: none, the thumbnail not tried",
         "{" + thumb + R"(,"images":[)" + imageObject(host, "/gone") + "," + imageObject(host, "/a") + "]}", "10x15", "200x300", "none",
         {"/t/portrait_medium.png", "/gone.png", "/a.png", "/gone.png"}},
        {"the placeholder is never fetched",
         R"({"thumbnail":)" + imageObject(host, "/image_not_available", "jpg") + R"(,"images":[)"
             + imageObject(host, "/image_not_available", "jpg") + "]}",
         "none", "", "none", {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        // The host's list of requests grows over all rows, so the row's own requests are those
        // after this position.
        const qsizetype before = host.targets().size();
        const auto comic = recordOf<ZNTMarvelComic>(r.json);
        // The three downloads run one after another, in the order the "fetched" column expects;
        // changing the order of these lines breaks that comparison.
        const QString thumbnail = onWorker([&] { return sizeOf(comic->thumbnail(Sizes::small, imageOrientation::portrait)); });
        // Size 0 asks for the full picture, whose address has no size part, so the orientation
        // given with it doesn't matter.
        const QString images = onWorker([&] { return sizes(comic->images(Sizes{0}, imageOrientation{0})); });
        const QString first = onWorker([&] { return sizeOf(comic->firstImage(Sizes{0}, imageOrientation{0})); });
        EXPECT_EQ(thumbnail, QString::fromLatin1(r.thumbnail));
        EXPECT_EQ(images, QString::fromLatin1(r.images));
        EXPECT_EQ(first, QString::fromLatin1(r.first));
        // For the placeholder row this list must be empty: the address is recognised before a
        // request is made, not after one has failed.
        EXPECT_EQ(host.targets().mid(before), r.fetched);
    }
}
