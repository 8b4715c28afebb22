/*
 * Builds a fixed arrangement of labels and pictures once, in the constructor, and afterwards only
 * shifts or widens it. File-local helpers find the pictures and make the labels; a picture that
 * can't be found leaves its canvas empty and the rest unaffected. The three actions sit in one
 * child widget, so centring moves them as a group. Later resizes go through resizeEvent, which
 * calls p_handleResizing when the width differs from the last one laid out.
 */
#include "ui/library/NewLibraryStartView.h"

#include "base/ZNTBundledApp.h"
#include "core/gui/PictureUtilities.h"
#include "ui/library/LibraryTexts.h"

#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QResizeEvent>
#include <cmath>

namespace {

using ZNTApplicationLib::ZNTBundledApp;

QString localizedWithName(const char* key)
{
    return libraryText(QString::fromUtf8(key), ZNTBundledApp::shared().bundleName());
}

// The picture fitted into the canvas as its backdrop; a missing one leaves it empty.
void setBackdrop(QLabel* canvas, const QImage& picture)
{
    if (picture.isNull())
        return;
    // The picture is scaled to the canvas's size at this moment, so the canvas needs its geometry
    // first; canvas() sets it on creation.
    canvas->setPixmap(QPixmap::fromImage(ZNTCoreLib::zntPictureScaled(picture, canvas->width(), canvas->height())));
}

QImage pictureResource(const char* name, const char* type)
{
    const FolderItem file = ZNTBundledApp::shared().resource(QString::fromLatin1(name), QString::fromLatin1(type), QString());
    return file.isNull() ? QImage() : QImage(file.path());
}

QImage bundleIcon()
{
    const ZNTBundledApp& app = ZNTBundledApp::shared();
    // The types are tried in order and the first file found decides, even if it can't be read as
    // an image; the result is then a null image, which setBackdrop skips.
    for (const QString& type : app.bundleIconTypes()) {
        const FolderItem file = app.resource(app.bundleName(), type, QString());
        if (!file.isNull())
            return QImage(file.path());
    }
    return QImage();
}

QLabel* textLabel(QWidget* parent, const QRect& bounds, const QString& text, qreal points, const QColor& colour,
                  bool wraps)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(bounds);
    // The designed sizes are points of a 72 dpi screen: one point per pixel,
    // whatever the screen's dpi, or the texts outgrow their designed labels.
    QFont font = label->font();
    // Rounded to whole pixels, and at least 1, since Qt refuses a pixel size of 0 or less.
    font.setPixelSize(qMax(1, qRound(points)));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    // Wrapped texts hang from the top, so neighbouring labels begin on the same line however many
    // lines each one takes.
    label->setAlignment(Qt::AlignHCenter | (wraps ? Qt::AlignTop : Qt::AlignVCenter));
    label->setWordWrap(wraps);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

QLabel* canvas(QWidget* parent, const QRect& bounds)
{
    auto* made = new QLabel(parent);
    made->setGeometry(bounds);
    made->setFocusPolicy(Qt::NoFocus);
    return made;
}

} // namespace

NewLibraryStartView::NewLibraryStartView(QWidget* parent)
    : ZNTContainerControl(parent)
{
    resize(kDesignSize);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    // The automatic background fill uses the palette's Window colour, so white has to be set in
    // that role.
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    mAppIcon = canvas(this, QRect(280, 20, 128, 128));
    setBackdrop(mAppIcon, bundleIcon());
    const QColor darkGrey(0x22, 0x22, 0x22);
    mLabelWelcome = textLabel(this, QRect(20, 180, 678, 40), localizedWithName("Welcome to ^0"), 28, darkGrey, false);
    // The explanation is always 0.6 of the welcome line, in its colour.
    const float explanationPoints = float(0.6 * mLabelWelcome->font().pixelSize());
    // The size is worked out from pixelSize(), the unit textLabel sets: 0.6 of 28 is 16.8, which
    // becomes 17 pixels.
    mLabelWelcomeExp = textLabel(this, QRect(20, 232, 678, 40),
                                 localizedWithName("To get started with a new empty library, do any of the following:"),
                                 explanationPoints, darkGrey, false);

    mActions = new QWidget(this);
    mActions->setGeometry(20, 284, 648, 136);
    mActions->setFocusPolicy(Qt::NoFocus);
    // The group's children are designed in the placard's coordinates.
    const QPoint origin(20, 284);
    // Turns placard coordinates into the group's own: the drag icon at (150, 302) lands at (130,
    // 18) inside mActions.
    const auto in = [&origin](int x, int y, int w, int h) { return QRect(QPoint(x, y) - origin, QSize(w, h)); };
    mDragIcon = canvas(mActions, in(150, 302, 58, 55));
    setBackdrop(mDragIcon, pictureResource("GettingStarted-Drag", "tiff"));
    mImportIcon = canvas(mActions, in(318, 306, 50, 47));
    setBackdrop(mImportIcon, pictureResource("GettingStarted-Import", "tiff"));
    mLabelActionDrag = textLabel(mActions, in(103, 365, 152, 48),
                                 localizedWithName("Drag a folder or a book file directly into ^0."), 12, Qt::black, true);
    mLabelActionImport = textLabel(mActions, in(267, 365, 152, 41),
                                   ZNTBundledApp::shared().localizedString(
                                       QStringLiteral("Choose one of the Import items from the File menu.")),
                                   12, Qt::black, true);
    mSearchIcon = canvas(mActions, in(482, 304, 50, 50));
    setBackdrop(mSearchIcon, pictureResource("GettingStarted-Search", "png"));
    mLabelActionSearch = textLabel(mActions, in(432, 365, 152, 55),
                                   ZNTBundledApp::shared().localizedString(
                                       QStringLiteral("Choose one of the Search Disks For items from the File Menu.")),
                                   12, Qt::black, true);
}

void NewLibraryStartView::resizeEvent(QResizeEvent* event)
{
    ZNTContainerControl::resizeEvent(event);
    // The two wide labels keep 20 points from each side.
    for (QLabel* label : {mLabelWelcome, mLabelWelcomeExp})
        label->resize(width() - 40, label->height());
    // mLaidOutWidth starts at the design width, so a first event at 718 leaves the icon at 280 and
    // the group at 20, where centring would put them at 295 and 35. A change of height alone moves
    // nothing either.
    if (width() != mLaidOutWidth) {
        mLaidOutWidth = width();
        p_handleResizing();
    }
}

void NewLibraryStartView::p_handleResizing()
{
    const double half = width() / 2.0;
    // Only the left edge changes; the designed height on the placard is kept. At a width of 701
    // the 128 wide icon goes to 286 (286.5 cut), and at 600 the 648 wide group goes to -24.
    mAppIcon->move(int(std::trunc(half - mAppIcon->width() / 2.0)), mAppIcon->y());
    mActions->move(int(std::trunc(half - mActions->width() / 2.0)), mActions->y());
}
