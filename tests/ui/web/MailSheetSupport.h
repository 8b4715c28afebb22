#pragma once
// The mail sheet as the library window shows it, for the sheet's tests and
// mail_bench: a stored book whose one file holds given bytes, and the
// sheet over a window.

#include "database/records/DBResourceFormat.h"
#include "ebook/record/ZNTEBook.h"
#include "library/AppDatabase.h"
#include "model/book/AppBook.h"
#include "ui/shared/PanelUtilsSheetWind.h"
#include "ui/web/SendMailView.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <memory>
#include <optional>

// A book stored in library whose one file, in folder, holds bytes (none:
// its file is missing). None when the library refused it.
inline AppBookRef storedMailBook(AppDatabase& library, const QString& folder, const QString& title,
                                 const std::optional<QByteArray>& bytes = QByteArray("book"))
{
    const QString path = folder + u'/' + title + QStringLiteral(".epub");
    if (bytes)
        writeFile(path, *bytes);
    auto record = std::make_shared<ZNTEBookLib::ZNTEBook>();
    record->setTitle(title);
    auto made = std::make_shared<AppBook>(record);
    made->addFormat(std::make_shared<DBResourceFormat>(FolderItem(path), QString()));
    return library.updateBooks(made) ? made : nullptr;
}

// The sheet over a window, as the library window shows it.
struct MailSheetOver {
    explicit MailSheetOver(SendMailView* made)
    {
        window.resize(900, 700);
        window.show();
        sheet = new PanelUtilsSheetWind(&window);
        view = made;
        sheet->resize(view->size());
        sheet->embedView(view);
        QObject::connect(sheet, &QDialog::finished, [this] { closed = true; });
        sheet->setWindowModality(Qt::WindowModal);
        sheet->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
    }
    QWidget window;
    QPointer<PanelUtilsSheetWind> sheet;
    QPointer<SendMailView> view;
    bool closed = false;
};
