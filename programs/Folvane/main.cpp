// Folvane, the desktop application.
#include "app/shell/ApplicationServices.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folvane"));
    // Every service of the lower layers, in one documented order, before any
    // other thread runs; put back before the application object goes.
    const auto services = installApplicationServices();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Folvane"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
