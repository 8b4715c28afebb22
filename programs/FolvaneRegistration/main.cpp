// Writes the desktop entry and the MIME package of Folvane from its file-type
// table: FolvaneRegistration <output folder>. The build runs it; the files go
// to <output folder>/applications and <output folder>/mime/packages.
#include "base/AppFileTypes.h"
#include "base/DesktopRegistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <cstdio>

namespace {

bool writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: FolvaneRegistration <output folder>\n");
        return 2;
    }
    AppFileTypes::initialize();
    const QString out = QString::fromLocal8Bit(argv[1]);
    const bool ok = writeFile(out + QStringLiteral("/applications/") + QLatin1String(DesktopRegistration::kDesktopFileName),
                              DesktopRegistration::desktopEntry())
                    && writeFile(out + QStringLiteral("/mime/packages/") + QLatin1String(DesktopRegistration::kMimePackageName),
                                 DesktopRegistration::mimePackage());
    if (!ok) {
        std::fprintf(stderr, "FolvaneRegistration: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
