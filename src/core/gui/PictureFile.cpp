#include "core/gui/PictureFile.h"

#include "core/ThreadHandOver.h"
#include "core/gui/PicturesAhead.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QThreadPool>

#include <memory>

namespace ZNTCoreLib {

QImage zntPictureFromFile(const QString& path)
{
    // Read already by the start-up's worker: the same picture, not read twice.
    if (std::optional<QImage> ahead = zntPictureReadAhead(path))
        return *std::move(ahead);
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (!suffix.isEmpty()) {
        QImageReader named(path, suffix);
        // The format as named: only a plugin of that name is loaded (none
        // for Qt's own formats).
        named.setAutoDetectImageFormat(false);
        QImage picture = named.read();
        if (!picture.isNull())
            return picture;
    }
    return QImage(path);
}

std::shared_future<void> zntLoadPictureFormatsAhead()
{
    auto loaded = std::make_shared<std::promise<void>>();
    std::shared_future<void> ready = loaded->get_future().share();
    QThreadPool::globalInstance()->start(ThreadHandOver::task([loaded] {
        // A reader that finds the format asks every plugin whether it
        // reads the one named, and so loads them all; nothing is read.
        QBuffer none;
        none.open(QIODevice::ReadOnly);
        QImageReader asking(&none, QByteArrayLiteral("png"));
        asking.canRead();
        loaded->set_value();
    }));
    return ready;
}

} // namespace ZNTCoreLib
