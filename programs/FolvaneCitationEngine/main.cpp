// FolvaneCitationEngine, the console program that lists citation styles and
// formats references for the desktop application (see citation/App.h).
#include "citation/App.h"

#include <QCoreApplication>
#include <QStringList>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // One short run that builds every reference at once: memory freed
    // midway is needed again at once, so it stays with the process instead
    // of going back to the system and faulting in anew.
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
#endif
    // Taken before Qt sees them: no option of ours may be read as one of Qt's.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    App engine(QStringLiteral("FolvaneCitationEngine version " FOLVANE_VERSION));
    return engine.exec(args);
}
