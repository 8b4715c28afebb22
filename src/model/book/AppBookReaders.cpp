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

// Under the name the format table gives the class.
template <class T>
void registerClass()
{
    registerMaker(QString(T::kRecordClass), [] { return ZNTEBookLib::ZNTEBook::create<T>(nullptr); });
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
    registerClass<ZNTEBookEPUB>();
    registerClass<ZNTEBookHTMLZ>();
    registerClass<AppEBookMOBI>();
    registerClass<AppEBookKindle>();
    registerClass<ZNTEBookHTML>();
    registerClass<ZNTEBookPDF>();
    registerClass<ZNTEBookODT>();
    registerClass<ZNTEBookRTF>();
    registerClass<ZNTEBookComic>();
    registerClass<ZNTEBookDejaVu>();
    registerClass<ZNTEBookCHM>();
    registerClass<ZNTEBookLIT>();
    registerClass<AppEBookDOC>();
    setConsumerMaker([](const FolderItem& file) -> ZNTEBook::ConsumerRef {
        return AppBookConsumer::createOnFile(file);
    });
}

const FormatRegistry::Format* bookFormat(const QString& format)
{
    const bool dotted = format.startsWith(u'.');
    const FormatRegistry::Format* row = FormatRegistry::find(dotted ? format.mid(1) : format);
    if (!row || row->kind == FormatRegistry::BookKind::None)
        return nullptr;
    // Callers have always had a comic answer with or without its dot, an
    // e-book only without it.
    if (dotted && row->kind != FormatRegistry::BookKind::Comic)
        return nullptr;
    return row;
}

QString classNameForFormat(const QString& format)
{
    const FormatRegistry::Format* row = bookFormat(format);
    return row ? row->recordClass : QString();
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
    return FormatRegistry::viewerKindOfClass(className);
}

ViewerKind viewerKindForRecord(const ZNTEBookLib::ZNTEBookRef& record)
{
    return record ? viewerKindForClass(record->classname()) : ViewerKind::None;
}

} // namespace AppBookReaders
