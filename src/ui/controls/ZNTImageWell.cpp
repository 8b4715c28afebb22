/*
 * Holds one picture and moves it between the screen, the clipboard, files and drags. Paste, drop
 * and clear all go through setImage(), which drops equal pictures, prepares the scaled backdrop
 * and then reports the change; paintEvent() draws that backdrop and remakes it only when the
 * device ratio differs. On the pointer side, a press decides through mCaptured whether later moves
 * and the release are handled, and mDragStartPt marks a press that may still become a drag out.
 * The events end in virtual methods whose base versions call the optional handlers.
 */
#include "ui/controls/ZNTImageWell.h"

#include "core/FileAccessWatch.h"
#include "core/FileUtilities.h"
#include "core/FirstPolish.h"
#include "core/gui/PictureUtilities.h"
#include "ui/controls/ZNTControlDrawing.h"
#include "ui/controls/ZNTControlKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

namespace {

constexpr int kDragDistance = 10; // a move of more than this starts a drag

// One runner serves every well in the process. While it is empty, p_drag() uses QDrag::exec.
ZNTImageWell::DragRunner& dragRunner()
{
    static ZNTImageWell::DragRunner runner;
    return runner;
}

// The local files a drop offers, in order.
QList<FolderItem> droppedFiles(const QMimeData* data)
{
    QList<FolderItem> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // Remote addresses are skipped, so the list can be empty although the drop has URLs.
        if (url.isLocalFile())
            files.append(FolderItem(url.toLocalFile()));
    }
    return files;
}

} // namespace

ZNTImageWell::ZNTImageWell(QWidget* parent) : QWidget(parent)
{
    // The focus policy and drops are set before onOpen(), so an open handler can still change
    // them. onOpen() is virtual, and a direct call from this constructor would not reach an
    // override.
    openOnFirstShow(this, [this] {
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
        onOpen();
    });
}

// Defined here because the header only declares QTemporaryDir, and destroying the unique_ptr needs
// the complete type.
ZNTImageWell::~ZNTImageWell() = default;

void ZNTImageWell::testOnlySetDragRunner(DragRunner runner)
{
    dragRunner() = std::move(runner);
}

QStringList ZNTImageWell::supportedImageTypes()
{
    return {QStringLiteral("image/jpeg"), QStringLiteral("image/x-bmp"), QStringLiteral("image/png"),
            QStringLiteral("image/tiff"), QStringLiteral("image/gif"),   QStringLiteral("image/jp2"),
            QStringLiteral("image/jpeg2000")};
}

// ---- the picture ----

void ZNTImageWell::setImage(const QImage& picture)
{
    // This also ends the recursion when a pictureChangedHandler sets the same picture again.
    if (ZNTCoreLib::zntPictureEqual(picture, mCurImage))
        return;
    mCurImage = picture;
    mBackdrop = QImage();
    // The size is fixed at this moment, and later remakes for another ratio use it too, not the
    // well's size at that time.
    mBackdropSize = picture.isNull() ? QSize() : size();
    if (!picture.isNull())
        pp_makeBackdrop(mBackdropRatio);
    update();
    // Comes last, so a handler already finds the new image() and backdrop().
    onPictureChanged(picture);
}

void ZNTImageWell::pp_makeBackdrop(qreal ratio)
{
    // Stored before the early return, so that a well without room does not come back here on each
    // paint at the same ratio.
    mBackdropRatio = ratio;
    mBackdrop = QImage();
    if (mCurImage.isNull() || mBackdropSize.isEmpty())
        return; // no room: the placeholder shows
    // Example: a size of 100 by 80 at ratio 2 asks for 200 by 160 pixels. Setting the ratio on the
    // result makes 200 pixels count as 100 points when it is drawn.
    const QSize pixels = (QSizeF(mBackdropSize) * ratio).toSize();
    mBackdrop = ZNTCoreLib::zntPictureScaled(mCurImage, pixels.width(), pixels.height()).copy();
    mBackdrop.setDevicePixelRatio(ratio);
}

void ZNTImageWell::setNoImageBackdrop(const QImage& picture)
{
    mNoImageBackdrop = picture;
    update();
}

// ---- clipboard ----

void ZNTImageWell::copy()
{
    if (!mCurImage.isNull())
        QApplication::clipboard()->setImage(mCurImage);
}

void ZNTImageWell::paste()
{
    if (readOnly)
        return;
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return;
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    // Without this test, clipboard data that does not convert to a picture would empty the well.
    if (!picture.isNull())
        setImage(picture);
}

void ZNTImageWell::clear()
{
    if (!readOnly)
        setImage(QImage());
}

void ZNTImageWell::cut()
{
    if (readOnly)
        return;
    // The copy must come first, as clear() leaves nothing to copy. On an empty well the clipboard
    // keeps its content.
    copy();
    clear();
}

// ---- export ----

bool ZNTImageWell::exportPicture(const FolderItem& file, const QString& format, int quality)
{
    if (file.isNull() || mCurImage.isNull())
        return false;
    static const QStringList formats{QStringLiteral("public.png"), QStringLiteral("public.jpeg"),
                                     QStringLiteral("public.tiff"), QStringLiteral("com.microsoft.bmp")};
    if (!formats.contains(format, Qt::CaseInsensitive))
        return false; // nothing to write: an existing file stays whole
    // The picture is encoded completely in memory, so a failed encoding returns before the file is
    // touched.
    const std::optional<QByteArray> bytes = ZNTCoreLib::zntPictureData(mCurImage, format, quality);
    if (!bytes)
        return false;
    return ZNTCoreLib::zntSaveFile(file, *bytes);
}

// ---- painting ----

void ZNTImageWell::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const qreal ratio = ZNTControlDrawing::paintRatio(painter);
    // render() into an image of another ratio remakes the backdrop, and the next paint on screen
    // makes it again for the screen.
    if (!mCurImage.isNull() && !qFuzzyCompare(ratio, mBackdropRatio))
        pp_makeBackdrop(ratio);
    if (!mBackdrop.isNull()) {
        painter.drawImage(QPoint(0, 0), mBackdrop);
    } else {
        if (hasBackColor)
            painter.fillRect(rect(), backColor);
        if (!mNoImageBackdrop.isNull()) {
            const QSizeF natural = mNoImageBackdrop.deviceIndependentSize();
            const QPoint centre = rect().center();
            // Example: in a well 100 wide, rect().center().x() is 49, so a placeholder 32 wide
            // starts at 33. One 120 wide starts at -11 and is cut off at both sides.
            const QPointF at(int(centre.x() - natural.width() / 2), int(centre.y() - natural.height() / 2));
            painter.drawImage(at, mNoImageBackdrop);
        }
    }
    onPaint(painter, event->region());
}

// ---- opening and keys ----

void ZNTImageWell::keyPressEvent(QKeyEvent* event)
{
    // There is no return after the copy or paste, so onKeyDown() still receives "c" or "v".
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_C)
            copy();
        else if (event->key() == Qt::Key_V)
            paste();
    }
    if (ZNTControlKeys::isModifierKey(event->key())) {
        event->ignore(); // a modifier alone is no key of its own
        return;
    }
    // A key that onKeyDown() does not take is ignored, which lets Qt offer it to the parent
    // widget.
    if (!onKeyDown(ZNTControlKeys::keyName(event)))
        event->ignore();
}

// ---- pointer and drags out ----

void ZNTImageWell::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const bool contextual = event->button() != Qt::LeftButton;
    // A press that may start a drag does not call onMouseDown(), yet it captures, so onMouseDrag()
    // and onMouseUp() can follow without it.
    if (!mCurImage.isNull() && dragEnabled && !contextual) {
        mDragStartPt = p;
        mCaptured = true;
        return;
    }
    // Here the answer of onMouseDown() decides: false leaves the later moves and the release
    // unreported.
    mCaptured = onMouseDown(p.x(), p.y());
    if (!mCaptured)
        event->ignore();
}

void ZNTImageWell::mouseMoveEvent(QMouseEvent* event)
{
    if (!mCaptured)
        return;
    const QPoint p = event->position().toPoint();
    // The axes are tested separately and strictly: after a press at (20, 20), a move to (30, 30)
    // still goes to onMouseDrag(), while (31, 20) starts the drag.
    if (mDragStartPt && (qAbs(mDragStartPt->x() - p.x()) > kDragDistance
                         || qAbs(mDragStartPt->y() - p.y()) > kDragDistance)) {
        // Cleared before the drag, because QDrag::exec runs its own event loop, and a move
        // arriving there must not start a second drag.
        mDragStartPt.reset();
        p_drag();
        return;
    }
    onMouseDrag(p.x(), p.y());
}

void ZNTImageWell::mouseReleaseEvent(QMouseEvent* event)
{
    // p_drag() clears mCaptured and calls onMouseUp() itself, so a release that arrives after a
    // drag is not reported twice.
    if (!mCaptured)
        return;
    mCaptured = false;
    mDragStartPt.reset();
    const QPoint p = event->position().toPoint();
    onMouseUp(p.x(), p.y());
}

// Writes the picture to a file, runs the drag and then reports its end. The folder is kept as a
// member, so the file outlasts the drag for a target that reads it late; the next drag writes to
// the same path.
void ZNTImageWell::p_drag()
{
    // A private folder of this well: no fixed name in the shared one.
    if (!mDragFolder)
        mDragFolder = std::make_unique<QTemporaryDir>();
    // Stays null if the folder, the encoding or the writing fails. The drag then carries the image
    // data instead, and onItemDraggedTo() is not called.
    FolderItem file;
    if (mDragFolder->isValid()) {
        // A drag-out copy, written here before the drag starts: on X11 the
        // target asks for the data inside the drag's own loop.
        const FileAccessWatch::Allowance dragOutCopy;
        const FolderItem path(mDragFolder->filePath(QStringLiteral("wellimage.png")));
        const std::optional<QByteArray> bytes = ZNTCoreLib::zntPictureData(mCurImage, QStringLiteral("public.png"));
        if (bytes && ZNTCoreLib::zntSaveFile(path, *bytes))
            file = path;
    }
    auto* data = new QMimeData;
    if (!file.isNull())
        data->setUrls({QUrl::fromLocalFile(file.path())});
    else
        data->setImageData(mCurImage);
    auto* drag = new QDrag(this);
    // The drag owns the mime data from here on, so deleteLater() below frees both.
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(mBackdrop.isNull() ? mCurImage : mBackdrop));
    drag->setDragCursor(QCursor(Qt::OpenHandCursor).pixmap(), Qt::CopyAction);
    const Qt::DropAction action = dragRunner() ? dragRunner()(drag) : drag->exec(Qt::CopyAction);
    drag->deleteLater();
    // The drag took the release: the press ends here. A target that took
    // the file gets its one ItemDraggedTo.
    mCaptured = false;
    if (action != Qt::IgnoreAction && !file.isNull())
        onItemDraggedTo(file);
    // No release event supplies a position here, so it is taken from the cursor.
    const QPoint p = mapFromGlobal(QCursor::pos());
    onMouseUp(p.x(), p.y());
}

// ---- drops ----

bool ZNTImageWell::pp_accepts(const QMimeData* data) const
{
    // Every drop reaches dropEvent: what is no picture goes on to the owner
    // (an exported form dropped on a form's cover, a text file).
    return !readOnly && data;
}

void ZNTImageWell::dragEnterEvent(QDragEnterEvent* event)
{
    // An enter event left unaccepted keeps Qt from delivering the drop, so a read-only well
    // refuses the drag here already.
    if (pp_accepts(event->mimeData()))
        event->acceptProposedAction();
}

void ZNTImageWell::dragMoveEvent(QDragMoveEvent* event)
{
    if (pp_accepts(event->mimeData()))
        event->acceptProposedAction();
}

void ZNTImageWell::dropEvent(QDropEvent* event)
{
    if (readOnly)
        return;
    const QMimeData* data = event->mimeData();
    // Accepted before the content is examined, so the source sees the drop as taken even if
    // neither the well nor its owner uses it.
    event->acceptProposedAction();
    // Image data is tried first, then the file. Data that yields a null picture falls through to
    // the next step instead of clearing the well.
    if (data->hasImage()) {
        const QImage picture = qvariant_cast<QImage>(data->imageData());
        if (!picture.isNull()) {
            setImage(picture);
            return;
        }
    }
    const QList<FolderItem> files = droppedFiles(data);
    if (!files.isEmpty()) {
        // Only the first of several files is tried. If it does not load, the owner gets the
        // complete mime data, the other files included.
        const QImage picture(files.first().path());
        if (!picture.isNull()) {
            setImage(picture);
            return;
        }
    }
    // Not a picture: the well keeps what it shows, its owner may take it.
    onDropObject(data, event->dropAction());
}

// ---- events ----

void ZNTImageWell::onOpen()
{
    // As in the methods below, an override that does not call this base version silences the
    // handler.
    if (openHandler)
        openHandler();
}

void ZNTImageWell::onPictureChanged(const QImage& picture)
{
    if (pictureChangedHandler)
        pictureChangedHandler(picture);
}

void ZNTImageWell::onDropObject(const QMimeData* data, Qt::DropAction action)
{
    if (dropObjectHandler)
        dropObjectHandler(data, action);
}

bool ZNTImageWell::onKeyDown(const QString& key)
{
    // Without a handler the answer is false, and keyPressEvent() then ignores the key.
    return keyDownHandler ? keyDownHandler(key) : false;
}

void ZNTImageWell::onPaint(QPainter& painter, const QRegion& areas)
{
    if (paintHandler)
        paintHandler(painter, areas);
}

bool ZNTImageWell::onMouseDown(int x, int y)
{
    return mouseDownHandler ? mouseDownHandler(x, y) : false;
}

void ZNTImageWell::onMouseDrag(int x, int y)
{
    if (mouseDragHandler)
        mouseDragHandler(x, y);
}

void ZNTImageWell::onMouseUp(int x, int y)
{
    if (mouseUpHandler)
        mouseUpHandler(x, y);
}

void ZNTImageWell::onItemDraggedTo(const FolderItem& destination)
{
    // p_drag() passes the file in the well's temporary folder, not the place where the target put
    // it. A handler that needs it for longer must copy it, since that folder goes away with the
    // well.
    if (itemDraggedToHandler)
        itemDraggedToHandler(destination);
}
