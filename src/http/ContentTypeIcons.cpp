// Icons of directory-listing entries.
#include "http/ContentType.h"

#include "http/VirtualRoot.h"

#include <QStringList>

namespace HTTP {

namespace {

struct IconRow {
    // One blank between words, no more: a double blank would split into an empty word, which an
    // empty kind would then match.
    const char* kinds; // blank-separated, lower case
    // Begins with "/", as getIcon appends it straight to the virtual root.
    const char* suffix;
};

// The kinds of different rows never overlap, so their order decides nothing.
constexpr IconRow kIcons[] = {
    {"exe com scr pif dll deb rpm", "/img/bin.png"},
    {"js cs c h vbs vbe bat cmd sh ini reg", "/img/script.png"},
    {"folder", "/img/dir.png"},
    {"txt md", "/img/txt.png"},
    {"htm html", "/img/html.png"},
    {"css", "/img/css.png"},
    {"xml xsl", "/img/xml.png"},
    {"jpg jpeg png bmp gif tif", "/img/image.png"},
    {"mov mp4 m4v avi mpg mpeg wmv mkv", "/img/mov.png"},
    {"ttf otf pfb pfm", "/img/font.png"},
    {"zip tar rar 7zip bzip gzip 7z tgz gz z", "/img/zip.png"},
    {"wav", "/img/wav.png"},
    {"mp3 m4a m4b m4p ogg flac", "/img/mus.png"},
    {"pdf ps", "/img/pdf.png"},
    {"xls xlsx", "/img/xls.png"},
    {"doc docx", "/img/doc.png"},
};

} // namespace

// Compares whole words, so "c" finds the script row and never "css". With the root "app", "PDF"
// gives "/app/img/pdf.png"; an empty kind matches no row and gets the unknown icon.
QByteArray ContentType::getIcon(const QString& kind)
{
    // The table is in lower case and the comparison is exact, so the kind has to be lowered first.
    const QString lower = kind.toLower();
    QByteArray suffix = QByteArrayLiteral("/img/unknown.png");
    for (const IconRow& row : kIcons) {
        if (QString::fromLatin1(row.kinds).split(QLatin1Char(' ')).contains(lower)) {
            suffix = row.suffix;
            break;
        }
    }
    return '/' + WebServer::virtualRoot() + suffix;
}

} // namespace HTTP
