#pragma once
// A real library in a temporary folder for the export tests: books stored
// through AppDatabase and read back by id as the export job reads them.
#include "core/ZNTDataReference.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "database/records/DBLocation.h"
#include "database/records/DBResourceFormat.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class ExportTestLibrary {
public:
    explicit ExportTestLibrary(const QString& customName = QStringLiteral("Home"))
    {
        QDir().mkpath(dir.path() + QStringLiteral("/Books"));
        db = std::make_shared<AppDatabase>();
        EXPECT_TRUE(db->connect(AppDatabase::libraryConnector(FolderItem(dir.path()))));
        db->dbSettings()->setCustomName(customName);
        EXPECT_TRUE(db->dbSettings()->write());
    }

    QString folder() const { return dir.path(); }

    static AppBookRef book(const QString& title)
    {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        return std::make_shared<AppBook>(record);
    }
    // A format of the book named extension, a library-relative file (not
    // made); language: a localised copy in that language.
    static void addFormat(const AppBookRef& book, const QString& extension, const QString& language = QString())
    {
        auto format = std::make_shared<DBResourceFormat>();
        format->setFormat(extension);
        const QString relative = QStringLiteral("Books/%1.%2").arg(book->book()->title().left(20), extension);
        format->setLocation(std::make_shared<ZNTCoreLib::ZNTDataReference>(relative.toUtf8(),
                                                                           DBLocation::libraryRelativeKind()));
        if (!language.isEmpty())
            format->setDescription(QString(DBResourceFormat::kLocalizedMarker) + language);
        book->addFormat(format);
    }

    // Stores the book; its id.
    qint64 store(const AppBookRef& book)
    {
        QList<AppBookRef> given{book};
        const QList<AppBookRef> stored = db->updateBooks(given);
        EXPECT_EQ(stored.size(), 1);
        return stored.isEmpty() ? 0 : stored.first()->resource()->id();
    }
    void setUid(qint64 id, const QString& uid)
    {
        EXPECT_TRUE(db->connection().sqlite()->execute(QStringLiteral("UPDATE resource SET uid=? WHERE id=?"), {uid, id}));
    }
    // Puts the stored book into collections by title, numbered as given
    // (-1: no number).
    void putInCollections(qint64 id, const QList<QPair<QString, qint64>>& memberships)
    {
        const AppBookRef stored = db->bookByID(id);
        QList<AppBookCollectionRef> collections;
        for (const auto& m : memberships)
            collections.append(std::make_shared<AppBookCollection>(m.first));
        LibraryCollections(*db).updateCollectionsAssociatedToBook(stored, collections);
        for (const auto& m : memberships) {
            const QVariant number = m.second == -1 ? QVariant() : QVariant(m.second);
            EXPECT_TRUE(db->connection().sqlite()->execute(
                QStringLiteral("UPDATE resource_collection_link SET resourceIndexInCollection=? WHERE resourceID=? "
                               "AND collectionID=(SELECT id FROM collection WHERE title=?)"),
                {number, id, m.first}));
        }
    }
    // The books of ids in full, in that order, as the export job reads them.
    QList<AppBookRef> read(const QList<qint64>& ids)
    {
        QHash<qint64, AppBookRef> byID;
        for (const AppBookRef& b : db->bookByIDs(ids))
            byID.insert(b->resource()->id(), b);
        QList<AppBookRef> books;
        for (qint64 id : ids)
            books.append(byID.value(id));
        return books;
    }

    QTemporaryDir dir;
    std::shared_ptr<AppDatabase> db;
};
