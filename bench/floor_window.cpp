// The floor of the start-up benchmark (bench/startup_bench.sh): what any Qt
// program that shows a library's window draws at the least, a main window
// of the library window's default size with a menu bar, a tool bar and a
// list of 60 rows of text in columns. It stays until it is ended; the bench
// times it from the screen (bench/screen_watch), as it times the program.
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    for (const char* title : {"File", "Edit", "View", "Books", "Window", "Help"}) {
        QMenu* menu = window.menuBar()->addMenu(QString::fromLatin1(title));
        for (int i = 1; i <= 6; ++i)
            menu->addAction(QStringLiteral("%1 Item %2").arg(QString::fromLatin1(title)).arg(i));
    }
    QToolBar* tools = window.addToolBar(QStringLiteral("Tools"));
    for (const QStyle::StandardPixmap icon :
         {QStyle::SP_FileIcon, QStyle::SP_DirOpenIcon, QStyle::SP_DialogSaveButton, QStyle::SP_TrashIcon,
          QStyle::SP_FileDialogDetailedView, QStyle::SP_BrowserReload, QStyle::SP_MessageBoxInformation})
        tools->addAction(window.style()->standardIcon(icon), QStringLiteral("Tool"));
    auto* list = new QTreeWidget;
    list->setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Authors"), QStringLiteral("Published"),
                           QStringLiteral("Rating")});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    for (int i = 1; i <= 60; ++i)
        list->addTopLevelItem(new QTreeWidgetItem(
            {QStringLiteral("A Title of Some Length, Book %1").arg(i), QStringLiteral("An Author, Another Author"),
             QStringLiteral("%1-03-14").arg(1950 + i), QStringLiteral("%1 stars").arg(i % 5 + 1)}));
    list->setColumnWidth(0, 420);
    list->setColumnWidth(1, 300);
    window.setCentralWidget(list);
    window.resize(1206, 742);                       // the library window's default size
    window.show();
    return app.exec();
}
