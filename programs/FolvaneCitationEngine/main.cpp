// FolvaneCitationEngine, the console program that formats references.
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "FolvaneCitationEngine: no citation styles are built into this version.\n");
    return 2;
}
