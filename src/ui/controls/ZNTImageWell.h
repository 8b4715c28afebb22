#pragma once
// ZNTImageWell: a drawn control that holds one picture. It shows the picture
// fitted to its size (the backdrop, made when the picture is set, at the
// ratio the well paints at; a resize does not remake it), or, while empty,
// its back colour and a placeholder picture centred at its natural size.
// Pictures arrive by drop (a picture, or a JPEG, PNG, BMP or TIFF file),
// by paste (Ctrl-V or paste()), and leave by copy (Ctrl-C or copy()), by a
// drag out as a PNG file, and by export() in PNG, JPEG, TIFF or BMP.
// Every change of the picture raises PictureChanged; a picture equal to the
// one held changes nothing.
//   readOnly: drops, paste, cut and clear are refused; copy still works.
//   Otherwise every drag is taken: a dropped file that is no picture (a
//   text file) keeps the picture and raises DropObject, and so does a drag
//   that offers neither a picture nor a file.
//   A drag starts when the pointer moves more than 10 points from the press
//   on a filled, drag-enabled well; it carries "wellimage.png", written in a
//   private temporary folder of the well. ItemDraggedTo is raised once per
//   drag that a target took as a file, with that file.
//   export() writes through the one writer (zntSaveFile): an unknown
//   format, a failing encoder or a failing disk leaves an existing file whole.
// Event-loop thread only; Qt owns the well through its parent.

#include "core/FolderItem.h"

#include <QColor>
#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QDrag;
class QMimeData;
class QTemporaryDir;

class ZNTImageWell : public QWidget {
    Q_OBJECT
public:
    explicit ZNTImageWell(QWidget* parent = nullptr);
    ~ZNTImageWell() override;

    QImage image() const { return mCurImage; }
    void setImage(const QImage& picture);
    QImage noImageBackdrop() const { return mNoImageBackdrop; }
    void setNoImageBackdrop(const QImage& picture);
    QImage backdrop() const { return mBackdrop; } // the fitted picture on show

    bool dragEnabled = false;
    bool readOnly = false;
    bool hasBackColor = false;
    QColor backColor = Qt::white;

    // The picture types, by file-type name, that the cover well's file
    // dialog offers; the first four are the picture types of the
    // application's file-type table.
    static QStringList supportedImageTypes();

    void copy();
    void paste();
    void clear();
    void cut();
    // Writes the picture as "public.png", "public.jpeg", "public.tiff" or
    // "com.microsoft.bmp" at the quality given (-1: the encoder's default).
    // Answers whether the file was written.
    bool exportPicture(const FolderItem& file, const QString& format, int quality);

    std::function<void()> openHandler;
    std::function<void(const QImage&)> pictureChangedHandler; // null: cleared
    std::function<void(const QMimeData*, Qt::DropAction)> dropObjectHandler;
    std::function<bool(const QString& key)> keyDownHandler;
    std::function<void(QPainter&, const QRegion&)> paintHandler;
    std::function<bool(int x, int y)> mouseDownHandler;
    std::function<void(int x, int y)> mouseDragHandler;
    std::function<void(int x, int y)> mouseUpHandler;
    std::function<void(const FolderItem&)> itemDraggedToHandler;

    // Runs drags instead of QDrag::exec (which waits for a person): answers
    // the action the target took. Empty: the real drag.
    using DragRunner = std::function<Qt::DropAction(QDrag* drag)>;
    static void testOnlySetDragRunner(DragRunner runner);

protected:
    virtual void onOpen();
    virtual void onPictureChanged(const QImage& picture);
    virtual void onDropObject(const QMimeData* data, Qt::DropAction action);
    virtual bool onKeyDown(const QString& key);
    virtual void onPaint(QPainter& painter, const QRegion& areas); // after the well's own drawing
    virtual bool onMouseDown(int x, int y);
    virtual void onMouseDrag(int x, int y);
    virtual void onMouseUp(int x, int y);
    virtual void onItemDraggedTo(const FolderItem& destination);

    virtual void p_drag();

    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void pp_makeBackdrop(qreal ratio);
    bool pp_accepts(const QMimeData* data) const;

    QImage mCurImage;
    QImage mNoImageBackdrop;
    QImage mBackdrop;
    QSize mBackdropSize;          // the well's size when the picture was set
    qreal mBackdropRatio = 1;
    std::optional<QPoint> mDragStartPt;
    std::unique_ptr<QTemporaryDir> mDragFolder;
    bool mCaptured = false;       // a press routed the drags and the release here
};
