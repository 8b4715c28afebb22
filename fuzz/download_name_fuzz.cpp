// The name a download is saved under, from any address text: taking the
// address must neither crash nor hang, and a name it gives must be one
// name inside the folder (no separator of any system, not "." or "..", no NUL and no
// control character); a refused address gives no name.
#include "webservices/core/ZNTHTTPDownloader.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name0[] = "download_name_fuzz";
    static char* argv[] = {name0, nullptr};
    static QCoreApplication application(argc, argv); // the downloader is a QObject
    ZNTWebServicesCoreLib::ZNTHTTPDownloader downloader;
    downloader.setDownloadUrl(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString name = downloader.remoteFileName();
    if (!downloader.isValid()) {
        if (!name.isEmpty())
            std::abort();
        return 0;
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        std::abort();
    for (const QChar c : name) {
        if (c.unicode() == 0 || c.category() == QChar::Other_Control)
            std::abort();
    }
    return 0;
}
