// Folvane, the desktop application.
#include "core/gui/GuiValueConversions.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Folvane"));
    registerGuiValueConversions();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Folvane"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
