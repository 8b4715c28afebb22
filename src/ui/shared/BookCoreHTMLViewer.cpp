#include "ui/shared/BookCoreHTMLViewer.h"

#include "core/HtmlEscape.h"
#include "ebook/record/ZNTEBook.h"

#include <QStringList>
#include <QTextDocument>
#include <QUrl>

BookCoreHTMLViewer::BookCoreHTMLViewer(QWidget* parent)
    : QTextBrowser(parent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::StrongFocus);
    // A report is read, not edited: the Edit menu copies and selects, nothing more.
    mHandlers.bind(QStringLiteral("EditCopy"), [this] {
        copy();
        return true;
    });
    mHandlers.bind(QStringLiteral("EditSelectAll"), [this] {
        selectAll();
        return true;
    });
    for (const char* name : {"EditCut", "EditPaste", "EditClear"})
        mHandlers.bind(QLatin1String(name), [] { return true; });
}

void BookCoreHTMLViewer::setRelativeTo(const FolderItem& file)
{
    if (file.isNull() || (file.exists() && !file.isFolder()))
        mRelativeTo = file;
}

void BookCoreHTMLViewer::displayReport(const AppBookRef& book, bool, bool)
{
    if (!book) {
        defaultStatus();
        return;
    }
    const ZNTEBookLib::ZNTEBookRef record = book->book();
    p_htmlDisplayReport(record ? record->title() : QString());
}

void BookCoreHTMLViewer::displayReport(const ZNTEBookLib::ZNTEBookRef& record)
{
    if (!record) {
        defaultStatus();
        return;
    }
    p_htmlDisplayReport(record->title());
}

void BookCoreHTMLViewer::displayReport(const AppBookCollectionRef& collection, bool, bool)
{
    if (!collection) {
        defaultStatus();
        return;
    }
    p_htmlDisplayReport(collection->collection() ? collection->collection()->title() : QString());
}

void BookCoreHTMLViewer::displayReport(const AppBookContributorRef& contributor, bool, bool)
{
    if (!contributor) {
        defaultStatus();
        return;
    }
    p_htmlDisplayReport(contributor->contributor() ? contributor->contributor()->name() : QString());
}

void BookCoreHTMLViewer::displayReport(const AppDatabaseRef& database, bool, bool)
{
    if (!database) {
        defaultStatus();
        return;
    }
    p_htmlDisplayReport(database->dbName());
}

void BookCoreHTMLViewer::defaultStatus()
{
    p_htmlDisplayReport(QString());
}

void BookCoreHTMLViewer::p_htmlDisplayReport(const QString& title)
{
    const QString escaped = htmlEscaped(title);
    QStringList lines = {QStringLiteral("<!DOCTYPE html>"), QStringLiteral("<html>"), QStringLiteral("<head>"),
                         QStringLiteral("<meta charset=\"utf-8\" />")};
    if (!title.isEmpty())
        lines.append(QStringLiteral("<title>") + escaped + QStringLiteral("</title>"));
    lines << QStringLiteral("</head>") << QStringLiteral("<body>")
          << QStringLiteral("<div class='reportsection' id='reportsection'>");
    if (!title.isEmpty())
        lines.append(QStringLiteral("<h1>") + escaped + QStringLiteral("</h1>"));
    lines << QStringLiteral("</div>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    // Relative references resolve beside the style sheet file; without one
    // the page has no base.
    document()->setBaseUrl(mRelativeTo.isNull() ? QUrl() : QUrl::fromLocalFile(mRelativeTo.path()));
    setHtml(lines.join(QLatin1Char(' ')));
}
