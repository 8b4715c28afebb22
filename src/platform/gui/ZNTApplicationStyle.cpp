#include "platform/gui/ZNTApplicationStyle.h"

#include "core/gui/PictureFile.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

#include <array>

namespace {

// The arrows' files as the style under ours names them: one a size (the
// sizes they hold), mirrored for a layout from right to left.
constexpr char kArrowsFolder[] = ":/qt-project.org/styles/commonstyle/images/";
using ArrowFiles = std::array<const char*, 3>;
constexpr ArrowFiles kHorizontalArrows = {"toolbar-ext-h-8.png", "toolbar-ext-h-16.png", "toolbar-ext-h-32.png"};
constexpr ArrowFiles kHorizontalArrowsMirrored = {"toolbar-ext-h-rtl-8.png", "toolbar-ext-h-rtl-16.png",
                                                  "toolbar-ext-h-rtl-32.png"};
constexpr ArrowFiles kVerticalArrows = {"toolbar-ext-v-5.png", "toolbar-ext-v-10.png", "toolbar-ext-v-20.png"};

} // namespace

ZNTApplicationStyle::ZNTApplicationStyle(QStyle* base) : QProxyStyle(base) {}

void ZNTApplicationStyle::install()
{
    // The style the application took, made again by its name under ours
    // (the proxy owns it).
    QApplication::setStyle(new ZNTApplicationStyle(QStyleFactory::create(applicationStyleName())));
}

QString ZNTApplicationStyle::applicationStyleName()
{
    const QStyle* style = QApplication::style();
    if (const auto* proxy = qobject_cast<const QProxyStyle*>(style))
        style = proxy->baseStyle();
    return style ? style->name() : QString();
}

QIcon ZNTApplicationStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    const ArrowFiles* files = nullptr;
    if (which == SP_ToolBarVerticalExtensionButton) {
        files = &kVerticalArrows;
    } else if (which == SP_ToolBarHorizontalExtensionButton) {
        // Mirrored as the style under ours decides it: by the option, else by the application's layout.
        const bool mirrored = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
        files = mirrored ? &kHorizontalArrowsMirrored : &kHorizontalArrows;
    }
    if (!files)
        return QProxyStyle::standardIcon(which, option, widget);
    QIcon icon;
    for (const char* name : *files) {
        const QImage picture = ZNTCoreLib::zntPictureFromFile(QLatin1String(kArrowsFolder) + QLatin1String(name));
        if (picture.isNull())
            return QProxyStyle::standardIcon(which, option, widget); // not this Qt's files: the style's own
        icon.addPixmap(QPixmap::fromImage(picture), QIcon::Normal, QIcon::Off);
    }
    return icon;
}
