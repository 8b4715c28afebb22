#pragma once
// A book with a file of a given size added to a library through the library
// itself, for the benchmarks of the web sharing. The file is made sparse:
// its bytes are zeros that take no disk.

#include "core/ZNTDataReference.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"

#include <QDir>
#include <QFile>

// The book's resource id; 0 when it cannot be made. relative: the file's
// path inside the library folder.
inline qint64 addSharedBookFile(AppDatabase& library, const QString& folder, const QString& relative,
                                const QString& title, const QString& genre, qint64 bytes)
{
    const QString path = folder + u'/' + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(bytes))
        return 0;
    file.close();
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    record->setCategory(genre);
    auto book = std::make_shared<AppBook>(record);
    auto format = std::make_shared<DBResourceFormat>();
    format->setFormat(QFileInfo(path).suffix());
    format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(), DBLocation::libraryRelativeKind()));
    book->addFormat(format);
    return library.updateBooks(book) ? book->resource()->id() : 0;
}
