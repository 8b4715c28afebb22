#include "model/book/AppBookReaders.h"

#include "ebook/formats/AppEBookDOC.h"
#include "ebook/formats/AppEBookKindle.h"
#include "ebook/formats/AppEBookMOBI.h"
#include "ebook/formats/ZNTEBookCHM.h"
#include "ebook/formats/ZNTEBookComic.h"
#include "ebook/formats/ZNTEBookDejaVu.h"
#include "ebook/formats/ZNTEBookEPUB.h"
#include "ebook/formats/ZNTEBookHTML.h"
#include "ebook/formats/ZNTEBookHTMLZ.h"
#include "ebook/formats/ZNTEBookLIT.h"
#include "ebook/formats/ZNTEBookODT.h"
#include "ebook/formats/ZNTEBookPDF.h"
#include "ebook/formats/ZNTEBookRTF.h"
#include "ebook/readers/AppBookConsumer.h"
#include "model/book/AppBook.h"

#include <QHash>
#include <QMutex>

namespace AppBookReaders {

namespace {
struct Registry {
    QMutex mutex;
    QHash<QString, Maker> makers;                    // guarded by mutex
    ConsumerMaker consumerMaker;                     // guarded by mutex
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
    {"html,htm", "ZNTEBookHTML"}, {"rtf,txt,rtfd", "ZNTEBookRTF"}, {"doc,docx", "AppEBookDOC"},
};

struct ViewerRow { const char* className; ViewerKind kind; };
// HTML books get the HTML pane too: their extensions count as viewable, and
// a book that is offered to the reader must have a pane to show in.
const ViewerRow kViewerTable[] = {
    {"ZNTEBookComic", ViewerKind::ImageBased}, {"ZNTEBookDejaVu", ViewerKind::ImageBased},
    {"ZNTEBookPDF", ViewerKind::PDF},          {"ZNTEBookRTF", ViewerKind::TextBased},
    {"ZNTEBookEPUB", ViewerKind::HTMLBased},   {"ZNTEBookODT", ViewerKind::HTMLBased},
    {"AppEBookMOBI", ViewerKind::HTMLBased},   {"AppEBookKindle", ViewerKind::HTMLBased},
    {"ZNTEBookHTMLZ", ViewerKind::HTMLBased},  {"ZNTEBookCHM", ViewerKind::HTMLBased},
    {"ZNTEBookHTML", ViewerKind::HTMLBased},
};

template <class T>
void registerClass(const char* className)
{
    registerMaker(QString::fromLatin1(className), [] { return ZNTEBookLib::ZNTEBook::create<T>(nullptr); });
}
} // namespace

void registerMaker(const QString& className, Maker maker)
{
    QMutexLocker lock(&registry().mutex);
    if (maker)
        registry().makers.insert(className, std::move(maker));
    else
        registry().makers.remove(className);
}

void setConsumerMaker(ConsumerMaker maker)
{
    QMutexLocker lock(&registry().mutex);
    registry().consumerMaker = std::move(maker);
}

void installStandardReaders()
{
    using namespace ZNTEBookLib;
    registerClass<ZNTEBookEPUB>("ZNTEBookEPUB");
    registerClass<ZNTEBookHTMLZ>("ZNTEBookHTMLZ");
    registerClass<AppEBookMOBI>("AppEBookMOBI");
    registerClass<AppEBookKindle>("AppEBookKindle");
    registerClass<ZNTEBookHTML>("ZNTEBookHTML");
    registerClass<ZNTEBookPDF>("ZNTEBookPDF");
    registerClass<ZNTEBookODT>("ZNTEBookODT");
    registerClass<ZNTEBookRTF>("ZNTEBookRTF");
    registerClass<ZNTEBookComic>("ZNTEBookComic");
    registerClass<ZNTEBookDejaVu>("ZNTEBookDejaVu");
    registerClass<ZNTEBookCHM>("ZNTEBookCHM");
    registerClass<ZNTEBookLIT>("ZNTEBookLIT");
    registerClass<AppEBookDOC>("AppEBookDOC");
    setConsumerMaker([](const FolderItem& file) -> ZNTEBook::ConsumerRef {
        return AppBookConsumer::createOnFile(file);
    });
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

ZNTEBookLib::ZNTEBook::ConsumerRef makeConsumer(const FolderItem& file)
{
    if (file.isNull())
        return nullptr;
    ConsumerMaker maker;
    {
        QMutexLocker lock(&registry().mutex);
        maker = registry().consumerMaker;
    }
    // Made outside the lock: a maker may bind an extractor that reads the file.
    return maker ? maker(file) : nullptr;
}

bool isEBookHTML(const FolderItem& item)
{
    return ZNTEBookLib::ZNTEBookHTML::isEBookHTML(item);
}

ViewerKind viewerKindForClass(const QString& className)
{
    for (const ViewerRow& row : kViewerTable) {
        // Exact: class names are identifiers, not texts of the user.
        if (className == QLatin1String(row.className))
            return row.kind;
    }
    return ViewerKind::None;
}

ViewerKind viewerKindForRecord(const ZNTEBookLib::ZNTEBookRef& record)
{
    return record ? viewerKindForClass(record->classname()) : ViewerKind::None;
}

} // namespace AppBookReaders
