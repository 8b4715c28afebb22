// Folvane, the desktop application.
#include "core/gui/GuiValueConversions.h"
#include "database/generic/ZNTDBQtPictureCodec.h"
#include "ebook/gui/CoverScaling.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folvane"));
    // The lower layers keep pictures as bytes; these let them decode and
    // scale them. Installed before any other thread runs.
    registerGuiValueConversions();
    ZNTDatabaseLib::installQtPictureCodec();
    installCoverScaler();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Folvane"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
