#pragma once
// A real library for the panels that read and write one: books, their
// reviews and collections stored through AppDatabase, and the rows as the
// file holds them, read on a connection of the test's own, each value with
// its SQLite type, so that "unchanged" means byte-equal.

#include "support/TestSupport.h"

#include "database/generic/ZNTDBStorable.h"
#include "database/generic/SQLiteConnection.h"
#include "database/generic/ZNTSQLiteDBConnector.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppDatabase.h"
#include "library/LibraryCollections.h"
#include "model/book/AppBook.h"
#include "model/book/AppBookCollection.h"

#include "platform/gui/ZNTCoreList.h"
#include "ui/shared/PanelUtilsSheetWind.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

class FormsLibrary {
public:
    explicit FormsLibrary(const QString& name)
    {
        folder = dir.path() + u'/' + name;
        QDir().mkpath(folder);
        db = std::make_shared<AppDatabase>();
        EXPECT_TRUE(db->connect(AppDatabase::libraryConnector(FolderItem(folder))));
    }
    AppBookRef addBook(const QString& title, const QString& language = QStringLiteral("en"))
    {
        auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
        record->setTitle(title);
        record->setLanguage(language);
        auto book = std::make_shared<AppBook>(record);
        EXPECT_TRUE(db->updateBooks(book));
        return book;
    }
    AppBookCollectionRef addCollection(const QString& title)
    {
        auto collection = std::make_shared<AppBookCollection>(title);
        EXPECT_TRUE(LibraryCollections(*db).updateCollections(collection));
        return collection;
    }
    // The rows of sql, one text per row: each column as type:value.
    QStringList rows(const QString& sql) const
    {
        auto reader = std::make_shared<AppDatabase>();
        EXPECT_TRUE(reader->connect(AppDatabase::libraryConnector(FolderItem(folder))));
        QStringList out;
        for (const auto& row : reader->fetch(sql)) {
            QStringList cells;
            for (const auto& [key, value] : row->data())
                cells.append(key.toString() + u'=' + QString::fromLatin1(value.typeName()) + u':' + value.toString());
            out.append(cells.join(u'|'));
        }
        return out;
    }
    QStringList reviewRows() const
    {
        return rows(QStringLiteral("SELECT * FROM reviews ORDER BY id")) + rows(QStringLiteral("SELECT * FROM resource_reviews_link ORDER BY id"))
            + rows(QStringLiteral("SELECT * FROM resource_collection_link ORDER BY id"));
    }
    // The library's file refuses every change of table from now on (as a
    // full disc or a file made read-only would, but also for root, who
    // writes past file modes); allowWrites() takes it back.
    void refuseWrites(const QString& table)
    {
        for (const char* change : {"INSERT", "UPDATE", "DELETE"})
            EXPECT_TRUE(db->connection().sqlite()->execute(QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %2 ON %1 "
                                                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                                      .arg(table, QLatin1String(change))));
        refused.append(table);
    }
    void allowWrites()
    {
        for (const QString& table : std::exchange(refused, {}))
            for (const char* change : {"INSERT", "UPDATE", "DELETE"})
                EXPECT_TRUE(db->connection().sqlite()->execute(
                    QStringLiteral("DROP TRIGGER refuse_%1_%2").arg(table, QLatin1String(change))));
    }
    QString databaseFile() const { return folder + u'/' + QString(AppDatabase::kDatabaseFileName); }

    QTemporaryDir dir;
    QString folder;
    std::shared_ptr<AppDatabase> db;
    QStringList refused;
};

// form embedded in a sheet over parent, shown and made the active window,
// as the library window shows its forms.
inline PanelUtilsSheetWind* showInSheet(QWidget* parent, QWidget* form)
{
    auto* sheet = new PanelUtilsSheetWind(parent);
    sheet->embedView(form);
    sheet->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    QApplication::setActiveWindow(sheet);
    return sheet;
}

// Edits a note of a form's list in place as a person does: a click on the
// row, Return to open it, the text typed over it, then end (Return or Tab).
inline void editNoteInPlace(ZNTCoreList* notes, int row, const QString& text, Qt::Key end)
{
    const QRect box = notes->visualRect(notes->model()->index(row, 0));
    QTest::mouseClick(notes->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    QTest::keyClick(notes, Qt::Key_Return);
    auto* editor = notes->viewport()->findChild<QLineEdit*>();
    EXPECT_TRUE(editor) << "Return opens the note for editing in the list";
    if (!editor)
        return;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, end);
    QCoreApplication::processEvents();               // what the keys posted, before the person's next act
}

template <class Predicate>
bool settle(Predicate predicate)
{
    return QTest::qWaitFor(predicate, 20000);
}
