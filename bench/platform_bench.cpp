// Three timings, each the best of some rounds taken in turn with what it is
// compared against (a machine busy with other work slows single runs):
//   rows   100,000 rows of three cells into a ZNTCoreList and into a
//          QTreeWidget, shown offscreen, until laid out; aim: 3 times faster
//   page   a page down in the 100,000-row list and its repaint; aim: < 16 ms
//   walk   the file search for '*.pdf' in a generated tree of 200,000 files
//          against `find ROOT -iname '*.pdf'`; aim: at most 1.5 times find's time
// Usage: platform_bench [rounds [files]]: 3 rounds, 200000 files by default.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "platform/gui/ZNTCoreList.h"
#include "platform/spotlight/ZNTMDQuery.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kRows = 100000;

QStringList cells(int i)
{
    return {QStringLiteral("Title of book %1").arg(i), QStringLiteral("Author %1").arg(i % 977),
            QString::number(1900 + i % 120)};
}

qint64 fillCoreList()
{
    ZNTCoreList list;
    list.resize(800, 600);
    list.rows()->setColumnCount(3);
    list.show();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRows; ++i)
        list.rows()->addRow(cells(i));
    QCoreApplication::processEvents();
    list.viewport()->repaint();
    return clock.nsecsElapsed();
}

qint64 fillTreeWidget()
{
    QTreeWidget tree;
    tree.resize(800, 600);
    tree.setColumnCount(3);
    tree.setUniformRowHeights(true);
    tree.setRootIsDecorated(false);
    tree.show();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < kRows; ++i)
        tree.addTopLevelItem(new QTreeWidgetItem(cells(i)));
    QCoreApplication::processEvents();
    tree.viewport()->repaint();
    return clock.nsecsElapsed();
}

// The slowest of the page downs through the first part of the list.
qint64 pageDowns()
{
    ZNTCoreList list;
    list.resize(800, 600);
    list.rows()->setColumnCount(3);
    for (int i = 0; i < kRows; ++i)
        list.rows()->addRow(cells(i));
    list.show();
    QCoreApplication::processEvents();
    list.setCurrentIndex(list.model()->index(0, 0));
    qint64 worst = 0;
    for (int page = 0; page < 50; ++page) {
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(&list, Qt::Key_PageDown);
        list.viewport()->repaint();
        worst = std::max(worst, clock.nsecsElapsed());
    }
    return worst;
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
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*.pdf")});
    if (!find.waitForFinished(120000)) {
        find.kill();
        found = -1;
        return clock.nsecsElapsed();
    }
    found = find.readAllStandardOutput().count('\n');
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

    qint64 ours = 0, theirs = 0;
    for (int round = 0; round < rounds; ++round) {
        keepBest(ours, fillCoreList());
        keepBest(theirs, fillTreeWidget());
    }
    const double rowRatio = double(theirs) / double(ours);
    std::printf("rows   %d rows: ZNTCoreList %8.1f ms, QTreeWidget %8.1f ms: %.1f times faster (aim 3) %s\n", kRows,
                ms(ours), ms(theirs), rowRatio, rowRatio >= 3 ? "ok" : "MISSED");
    allMet &= rowRatio >= 3;

    qint64 page = 0;
    for (int round = 0; round < rounds; ++round)
        keepBest(page, pageDowns());
    std::printf("page   slowest page down and repaint of 50: %.2f ms (aim < 16) %s\n", ms(page), ms(page) < 16 ? "ok" : "MISSED");
    allMet &= ms(page) < 16;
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
