// AppBook: the cover, the generated default cover, the shelf image and the icons.
#include "model/book/AppBook.h"
#include "model/book/AppBookFolder.h"

#include "base/AppFileTypes.h"
#include "base/FileType.h"
#include "core/gui/PictureDecoding.h"
#include "core/gui/PictureUtilities.h"
#include "core/gui/ZNTGUIUtilities.h"
#include "database/generic/ZNTDBController.h"
#include "model/book/AppBookOwnerLibrary.h"
#include "model/book/AppListItemGenericCover.h"
#include "model/book/AppModelEnvironment.h"
#include "core/ResourceFolder.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>

#include <cstring>

namespace {

QImage pp_imageResource(const QString& name)
{
    const FolderItem file = AppModelEnvironment::shared()->resource(name, QStringLiteral("png"), QString());
    if (file.isNull() || !file.isFile())
        return {};
    return QImage(file.path());
}

QImage pp_fitted(const QImage& icon, const std::optional<QSize>& size)
{
    if (icon.isNull() || !size)
        return icon;
    return ZNTCoreLib::zntPictureScaled(icon, size->width(), size->height());
}

// The look of one block of text on a default cover; bold in every block.
ZNTGUIUtilities::StringShape pp_shape(const QString& text, int size, bool italic, const QColor& colour, qreal opacity)
{
    ZNTGUIUtilities::StringShape shape;
    shape.text = text;
    shape.fontName = QStringLiteral("System");
    shape.size = size;
    shape.bold = true;
    shape.italic = italic;
    shape.fillColor = colour;
    shape.fillOpacity = opacity;
    return shape;
}

// The extensions of a type of the file-type table, which the application
// builds at start-up; built here once (thread-safe) when it has not been.
bool pp_hasExtension(const FileType* (*type)(), const QString& dotted)
{
    static const bool built = (AppFileTypes::initialize(), true);
    Q_UNUSED(built);
    const FileType* entry = type();
    return entry && entry->extensionList().contains(dotted);
}

// What the default covers of one kind share: the template's picture (as
// read, and ready to draw on), its active rectangle and colours. Read once
// per template and process: every book's cover then only draws its texts.
struct DefaultCoverTemplate {
    QImage picture;
    QImage premultiplied;
    std::optional<QRect> active;
    QColor title;
    QColor author;
    QColor publisher;
};

std::shared_ptr<const DefaultCoverTemplate> pp_coverTemplate(const Dictionary& entry)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const DefaultCoverTemplate>> templates;
    // The file an entry names, found once per entry, environment and
    // resource folder setting: looking it up in the resource folder for
    // every book would cost more than the template's look-up itself.
    struct Found {
        std::weak_ptr<const AppModelEnvironment> environment;
        std::shared_ptr<const DefaultCoverTemplate> made;
    };
    static QHash<QString, Found> found;
    const std::shared_ptr<const AppModelEnvironment> environment = AppModelEnvironment::shared();
    QStringList parts;
    for (const QVariant& value : entry.values())
        parts.append(value.toString());
    const QString quick = parts.join(QChar(0)) + QChar(0) + QString::number(quintptr(environment.get())) + QChar(0)
                        + qEnvironmentVariable(kResourcesVariable.data());
    {
        const QMutexLocker lock(&mutex);
        const auto known = found.constFind(quick);
        if (known != found.constEnd() && known->environment.lock() == environment)
            return known->made;
    }
    // By the entry and the file it names (another resource folder, another picture).
    parts.append(environment
                     ->resource(entry.value(QStringLiteral("name")).toString(),
                                entry.value(QStringLiteral("extension")).toString(), QString())
                     .path());
    const QString key = parts.join(QChar(0));
    {
        const QMutexLocker lock(&mutex);
        if (const auto known = templates.value(key)) {
            found.insert(quick, Found{environment, known});
            return known;
        }
    }
    const AppListItemGenericCover generic(entry);
    auto made = std::make_shared<DefaultCoverTemplate>();
    made->picture = generic.cover();
    made->active = generic.activeRect();
    made->title = generic.titleColor();
    made->author = generic.authorColor();
    made->publisher = generic.publisherColor();
    if (!made->picture.isNull()) {
        // As drawn onto a transparent picture of its size.
        made->premultiplied = ZNTCoreLib::zntPictureCreate(made->picture.size());
        QPainter painter(&made->premultiplied);
        painter.drawImage(QPoint(0, 0), made->picture);
    }
    const QMutexLocker lock(&mutex);
    const std::shared_ptr<const DefaultCoverTemplate> stored = *templates.insert(key, std::move(made));
    found.insert(quick, Found{environment, stored});
    return stored;
}

} // namespace

QImage AppBook::imageForCover()
{
    if (pp_book()) {
        if (const auto bytes = pp_book()->cover()) {
            const QImage cover = ZNTCoreLib::zntPictureFromBytes(*bytes);
            if (!cover.isNull() && !ZNTCoreLib::zntPictureIsPlaceholder(cover.size()))
                return cover;
        }
    }
    if (!existsInDB())
        return bookCoverDefault(this);
    const DBResourceRef record = resource();
    if (const auto library = std::dynamic_pointer_cast<AppBookOwnerLibrary>(record->owner())) {
        const QImage stored = library->imageByID(record->pictureID());
        if (!stored.isNull())
            return stored;
    }
    return bookCoverDefault(this);
}

std::optional<QByteArray> AppBook::coverFileBytes()
{
    if (const std::optional<QByteArray> bytes = pp_book() ? pp_book()->cover() : std::nullopt) {
        // The header alone tells a JPEG and its size: its markers where they
        // read plainly, else an image reader.
        std::optional<QSize> jpeg = ZNTCoreLib::zntJpegFrameSize(*bytes);
        if (!jpeg) {
            QBuffer buffer;
            buffer.setData(*bytes);
            QImageReader reader(&buffer);
            if (reader.format() == "jpeg")
                jpeg = reader.size();
        }
        // A JPEG that a viewer turns (its EXIF orientation) is written upright.
        if (jpeg && !jpeg->isEmpty() && !ZNTCoreLib::zntPictureIsPlaceholder(*jpeg) && ZNTCoreLib::zntPictureIsUpright(*bytes))
            return bytes;
    }
    return AppBookFolder::coverJPEGBytes(imageForCover());
}

QImage AppBook::image()
{
    return withStatusRibbon(imageForCover(), mStatus);
}

QImage AppBook::withStatusRibbon(const QImage& cover, qint64 status)
{
    if (cover.isNull() || status == 0)
        return cover;
    QString ribbonName;
    if (status & Finished)
        ribbonName = QStringLiteral("ribbonGreen");
    else if (status & InUse)
        ribbonName = QStringLiteral("ribbonRed");
    else if (status & Scheduled)
        ribbonName = QStringLiteral("ribbonGrey");
    else
        return cover;
    const QImage ribbon = pp_imageResource(ribbonName);
    if (ribbon.isNull())
        return cover;
    // A copy of its own: the cover may share its pixels with a picture that
    // is stored or exported as the book's cover.
    QImage shelf = cover.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    shelf.detach();
    QPainter painter(&shelf);
    painter.drawImage(QPoint(shelf.width() - ribbon.width(), 0), ribbon);
    painter.end();
    return shelf;
}

qint64 AppBook::coverTypeForFormat(const QString& format)
{
    if (format.isEmpty() || format == u"???" || format == u"????")
        return 0;
    const QString dotted = (format.startsWith(u'.') ? format : u'.' + format).toLower();
    if (pp_hasExtension(&AppFileTypes::ApplicationComics, dotted))
        return 1;
    if (format.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0
        && pp_hasExtension(&AppFileTypes::ApplicationEbooks, dotted))
        return 2;
    return 0;
}

AppBook::DefaultCoverText AppBook::defaultCoverText(AppBook* book)
{
    DefaultCoverText text;
    if (!book || !book->pp_book() || !book->pp_book()->isValid())
        return text;
    text.valid = true;
    if (const DBResourceFormatRef main = book->resourceFormat())
        text.kind = coverTypeForFormat(main->format());
    text.title = book->pp_book()->title();
    text.authors = book->pp_book()->authors();
    text.publisher = book->pp_book()->publisher();
    return text;
}

QImage AppBook::bookCoverDefault(AppBook* book)
{
    return bookCoverDefault(defaultCoverText(book));
}

QImage AppBook::bookCoverDefault(const DefaultCoverText& text)
{
    const AppLists& lists = AppModelEnvironment::shared()->lists();
    if (!text.valid) {
        const Dictionary entry = lists.coverInfoForType(qint64(0));
        return entry.isNull() ? QImage() : pp_coverTemplate(entry)->picture;
    }
    const Dictionary entry = lists.coverInfoForType(text.kind);
    if (entry.isNull())
        return {};
    const auto coverTemplate = pp_coverTemplate(entry);
    if (coverTemplate->premultiplied.isNull())
        return {};
    // Drawn into the thread's last cover when nothing holds it any more (an
    // export drawing one cover after another): the template's pixels are
    // copied into memory already touched, not into fresh pages each time.
    thread_local QImage drawnLast;
    const QImage& source = coverTemplate->premultiplied;
    if (drawnLast.isDetached() && drawnLast.size() == source.size() && drawnLast.format() == source.format()
        && drawnLast.bytesPerLine() == source.bytesPerLine()) {
        std::memcpy(drawnLast.bits(), source.constBits(), size_t(source.sizeInBytes()));
    } else {
        drawnLast = source.copy();                   // the template stays as it is
    }
    QImage& out = drawnLast;
    const QRect active = coverTemplate->active.value_or(QRect(QPoint(0, 0), out.size()));

    QPainter painter(&out);
    ZNTGUIUtilities::GraphicsContext g{painter, out.size()};
    using ZNTGUIUtilities::drawMultiLineStringShape;
    const int y1 = drawMultiLineStringShape(
        g, pp_shape(text.title, 28, false, coverTemplate->title, 0.8), active);

    const QStringList& authors = text.authors;
    const QString authorText = authors.size() > 5 ? authors.first() + QStringLiteral(", et al.")
                                                  : authors.join(QStringLiteral(", "));
    const int y2 = drawMultiLineStringShape(
        g, pp_shape(authorText, 20, true, coverTemplate->author, 0.9),
        QRect(active.left(), y1 + 40, active.width(), active.height() - (y1 + 40)));

    const QString& publisher = text.publisher;
    if (!publisher.isEmpty()) {
        // 60 below the authors, but never past the active rectangle's bottom
        // (below it lies the frame): moved up as far as the authors' end,
        // one elided line when its lines do not fit, left out when none does.
        ZNTGUIUtilities::StringShape shape = pp_shape(publisher, 16, true, coverTemplate->publisher, 0.9);
        const QFontMetrics metrics(shape.font());
        const int room = active.bottom() + 1 - y2;
        // Wrapped once: lower in the same width, the lines are the same, each
        // as far lower.
        QList<ZNTGUIUtilities::StringShapeLine> lines = ZNTGUIUtilities::multiLineStringShapeLines(shape, active, out.width());
        int height = int(lines.size()) * metrics.height();
        if (height > room) {
            shape.text = metrics.elidedText(publisher, Qt::ElideRight, active.width() - 1);
            lines = ZNTGUIUtilities::multiLineStringShapeLines(shape, active, out.width());
            height = metrics.height();
        }
        if (height <= room) {
            const int top = qMax(y2, qMin(y2 + 60, active.bottom() + 1 - height));
            for (ZNTGUIUtilities::StringShapeLine& line : lines)
                line.anchor.ry() += top - active.top();
            ZNTGUIUtilities::drawStringShapeLines(g, shape, lines);
        }
    }
    painter.end();
    return out;
}

QImage AppBook::iconForStatus(qint64 flag, const std::optional<QSize>& size)
{
    QString name;
    switch (flag) {
    case InUse: name = QStringLiteral("ribbonRed"); break;
    case Scheduled: name = QStringLiteral("ribbonGrey"); break;
    case Finished: name = QStringLiteral("ribbonGreen"); break;
    case Removable: name = QStringLiteral("removable"); break;
    case Favorite: name = QStringLiteral("favorite"); break;
    case Wished: name = QStringLiteral("wished"); break;
    default: return {};
    }
    return pp_fitted(pp_imageResource(name), size);
}

QImage AppBook::iconForFormat(const QString& format, const std::optional<QSize>& size)
{
    if (format.isEmpty())
        return {};
    const QString lower = format.toLower();
    QString name = QStringLiteral("mybooks");
    if (lower == u"???")
        name = QStringLiteral("multiformat");
    else if (lower == u"pdf")
        name = QStringLiteral("mypdf");
    else if (pp_hasExtension(&AppFileTypes::ApplicationComics, u'.' + lower))
        name = QStringLiteral("mycomics");
    return pp_fitted(pp_imageResource(name), size);
}

QImage AppBook::iconForFormat(const DBResourceFormatRef& format, const std::optional<QSize>& size)
{
    return format ? iconForFormat(format->format(), size) : QImage();
}
