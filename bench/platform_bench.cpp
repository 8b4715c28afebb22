// Three timings, each the best of some rounds taken in turn with what it is
// compared against (a machine busy with other work slows single runs):
//   rows   100,000 rows of three cells into a ZNTCoreList and into a
//          QTreeWidget, shown offscreen, until laid out and painted: row by
//          row, and all at once; aim for the whole list at once: 3 times faster
//   page   a page down in the 100,000-row list and its repaint; aim: < 16 ms
//   walk   the file search for '*.pdf' in a generated tree of 200,000 files
//          against `find ROOT -iname '*.pdf'`; aim: at most 1.5 times find's time
// Usage: platform_bench [rounds [files]]: 3 rounds, 200000 files by default.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "core/ToolRunner.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/spotlight/ZNTMDQuery.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRows = 100000;

// The rows, made once before any timing.
const QList<QStringList>& rows()
{
    static const QList<QStringList> made = [] {
        QList<QStringList> all;
        all.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            all.append({QStringLiteral("Title of book %1").arg(i), QStringLiteral("Author %1").arg(i % 977),
                        QString::number(1900 + i % 120)});
        return all;
    }();
    return made;
}

enum class Fill { rowByRow, atOnce };

qint64 fillCoreList(Fill fill)
{
    ZNTCoreList list;
    list.resize(800, 600);
    list.rows()->setColumnCount(3);
    list.show();
    QElapsedTimer clock;
    clock.start();
    if (fill == Fill::atOnce) {
        list.rows()->addRows(rows());
    } else {
        for (const QStringList& row : rows())
            list.rows()->addRow(row);
    }
    QCoreApplication::processEvents();
    list.viewport()->repaint();
    return clock.nsecsElapsed();
}

qint64 fillTreeWidget(Fill fill)
{
    QTreeWidget tree;
    tree.resize(800, 600);
    tree.setColumnCount(3);
    tree.setUniformRowHeights(true);
    tree.setRootIsDecorated(false);
    tree.show();
    QElapsedTimer clock;
    clock.start();
    if (fill == Fill::atOnce) {
        QList<QTreeWidgetItem*> items;
        items.reserve(kRows);
        for (const QStringList& row : rows())
            items.append(new QTreeWidgetItem(row));
        tree.addTopLevelItems(items);
    } else {
        for (const QStringList& row : rows())
            tree.addTopLevelItem(new QTreeWidgetItem(row));
    }
    QCoreApplication::processEvents();
    tree.viewport()->repaint();
    return clock.nsecsElapsed();
}

// The page downs through the first part of the list, each with its repaint.
QList<qint64> pageDowns()
{
    ZNTCoreList list;
    list.resize(800, 600);
    list.rows()->setColumnCount(3);
    for (const QStringList& row : rows())
        list.rows()->addRow(row);
    list.show();
    QCoreApplication::processEvents();
    list.setCurrentIndex(list.model()->index(0, 0));
    QList<qint64> times;
    for (int page = 0; page < 50; ++page) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(&list, Qt::Key_PageDown);
        list.viewport()->repaint();
        times.append(clock.nsecsElapsed());
    }
    return times;
}

// 100 folders of 20 folders of files, one file in ten a PDF (some in capitals).
qint64 makeTree(const QString& root, int files)
{
    const int perFolder = std::max(1, files / 2000);
    qint64 pdfs = 0;
    int made = 0;
    for (int a = 0; a < 100 && made < files; ++a) {
        for (int b = 0; b < 20 && made < files; ++b) {
            const QByteArray folder = QFile::encodeName(QStringLiteral("%1/d%2/e%3").arg(root).arg(a).arg(b));
            QDir().mkpath(QFile::decodeName(folder));
            for (int f = 0; f < perFolder && made < files; ++f, ++made) {
                const bool pdf = made % 10 == 0;
                pdfs += pdf;
                const QByteArray name = folder + "/file" + QByteArray::number(made)
                                        + (pdf ? (made % 20 == 0 ? ".PDF" : ".pdf") : ".txt");
                const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
    return pdfs;
}

qint64 timeSearch(const QString& root, qint64& found)
{
    QElapsedTimer clock;
    clock.start();
    ZNTSpotlightLib::ZNTMDQuery query(QStringLiteral("kMDItemFSName == '*.pdf'"));
    query.setSearchScopes({FolderItem(root)});
    query.setSynchronous(true);
    query.run();
    found = query.count();
    return clock.nsecsElapsed();
}

qint64 timeFind(const QString& root, qint64& found)
{
    QElapsedTimer clock;
    clock.start();
    ToolRequest request;
    request.tool = QStringLiteral("find");
    request.arguments = {root, QStringLiteral("-iname"), QStringLiteral("*.pdf")};
    request.timeoutMs = 120000;
    const ToolResult result = ToolRunner().run(request);
    found = result.succeeded() ? result.standardOutput.count('\n') : -1;
    return clock.nsecsElapsed();
}

void keepBest(qint64& best, qint64 t)
{
    if (best == 0 || t < best)
        best = t;
}

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int files = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200000;
    bool allMet = true;

    // Each way of filling against the same way of QTreeWidget: a row at a
    // time, and all rows in one call. The aim holds for the fill of a whole list.
    struct Way { const char* name; Fill fill; qint64 ours = 0, theirs = 0; };
    Way ways[] = {{"row by row", Fill::rowByRow}, {"at once", Fill::atOnce}};
    for (int round = 0; round < rounds; ++round) {
        for (Way& way : ways) {
            keepBest(way.ours, fillCoreList(way.fill));
            keepBest(way.theirs, fillTreeWidget(way.fill));
        }
    }
    for (const Way& way : ways) {
        const double ratio = double(way.theirs) / double(way.ours);
        const bool aimed = way.fill == Fill::atOnce;
        std::printf("rows   %d rows %-10s: ZNTCoreList %8.1f ms, QTreeWidget %8.1f ms: %.1f times faster%s\n", kRows,
                    way.name, ms(way.ours), ms(way.theirs), ratio,
                    aimed ? (ratio >= 3 ? " (aim 3) ok" : " (aim 3) MISSED") : "");
        if (aimed)
            allMet &= ratio >= 3;
    }

    QList<qint64> pages;
    for (int round = 0; round < rounds; ++round)
        pages += pageDowns();
    std::sort(pages.begin(), pages.end());
    const qint64 median = pages.at(pages.size() / 2);
    std::printf("page   page down and repaint, %lld of them: median %.2f ms, slowest %.2f ms (aim < 16) %s\n",
                static_cast<long long>(pages.size()), ms(median), ms(pages.last()), ms(median) < 16 ? "ok" : "MISSED");
    allMet &= ms(median) < 16;
    std::fflush(stdout);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "platform_bench: no temporary folder\n");
        return 1;
    }
    const qint64 pdfs = makeTree(dir.path(), files);
    qint64 foundOurs = 0, foundFind = 0;
    timeFind(dir.path(), foundFind); // both start from a warm cache
    qint64 walk = 0, find = 0;
    for (int round = 0; round < rounds; ++round) {
        keepBest(walk, timeSearch(dir.path(), foundOurs));
        keepBest(find, timeFind(dir.path(), foundFind));
    }
    const double walkRatio = double(walk) / double(find);
    std::printf("walk   %d files, %lld PDF: search %8.1f ms (%lld found), find %8.1f ms (%lld found): %.2f of find's time "
                "(aim <= 1.5) %s\n",
                files, static_cast<long long>(pdfs), ms(walk), static_cast<long long>(foundOurs), ms(find),
                static_cast<long long>(foundFind), walkRatio, walkRatio <= 1.5 && foundOurs == pdfs ? "ok" : "MISSED");
    allMet &= walkRatio <= 1.5 && foundOurs == pdfs;
    return allMet ? 0 : 2;
}
