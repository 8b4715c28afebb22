// FolvaneCitationEngine, the console program that lists citation styles and
// formats references for the desktop application (see citation/App.h).
#include "citation/App.h"

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    // Taken before Qt sees them: no option of ours may be read as one of Qt's.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    App engine(QStringLiteral("FolvaneCitationEngine version " FOLVANE_VERSION));
    return engine.exec(args);
}
