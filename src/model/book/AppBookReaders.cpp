#include "model/book/AppBookReaders.h"

#include "model/book/AppBook.h"

#include <QHash>
#include <QMutex>

namespace AppBookReaders {

namespace {
struct Registry {
    QMutex mutex;
    QHash<QString, Maker> makers;
    MetadataLoader loader;
};
Registry& registry()
{
    static Registry r;
    return r;
}

struct Row { const char* names; const char* className; };
// Order matters: the first row that names the extension wins.
const Row kReaderTable[] = {
    {"pdf", "ZNTEBookPDF"},       {"epub,ibooks", "ZNTEBookEPUB"}, {"odt", "ZNTEBookODT"},
    {"djvu,djv", "ZNTEBookDejaVu"}, {"lit", "ZNTEBookLIT"},        {"chm", "ZNTEBookCHM"},
    {"mobi,prc", "AppEBookMOBI"}, {"azw3,azw", "AppEBookKindle"}, {"htmlz", "ZNTEBookHTMLZ"},
    {"html,htm", "ZNTEBookHTML"}, {"rtf,txt,rtfd", "ZNTEBookRTF"},
};
} // namespace

void registerMaker(const QString& className, Maker maker)
{
    QMutexLocker lock(&registry().mutex);
    if (maker)
        registry().makers.insert(className, std::move(maker));
    else
        registry().makers.remove(className);
}

void setMetadataLoader(MetadataLoader loader)
{
    QMutexLocker lock(&registry().mutex);
    registry().loader = std::move(loader);
}

MetadataLoader metadataLoader()
{
    QMutexLocker lock(&registry().mutex);
    return registry().loader;
}

QString classNameForFormat(const QString& format)
{
    if (format.isEmpty())
        return {};
    const QString dotted = format.startsWith(u'.') ? format : u'.' + format;
    if (AppBook::isComicBookExtension(dotted))
        return QStringLiteral("ZNTEBookComic");
    if (!AppBook::isEBookExtension(dotted))
        return {};
    for (const Row& row : kReaderTable) {
        if (QString::fromLatin1(row.names).split(u',').contains(format, Qt::CaseInsensitive))
            return QString::fromLatin1(row.className);
    }
    return {};
}

ZNTEBookLib::ZNTEBookRef make(const QString& className)
{
    Maker maker;
    {
        QMutexLocker lock(&registry().mutex);
        maker = registry().makers.value(className);
    }
    return maker ? maker() : nullptr;
}

} // namespace AppBookReaders
