// import_rows_bench [rows]: the import pane's list (ImportRows in the list
// control, offscreen) of 40,000 staged books (unless given), every other row
// selected, then those rows taken out of the list at once, as the rows an
// import stored leave it when it did not take them all. Printed: the time
// the interface thread spends on it (< 50 ms), to the list's repaint, and
// the selection left (none of the rows that went). Median of 5 rounds;
// beside it the same rows taken out of a plain Qt list model
// (QStringListModel, in a QListView), which removes a run at a time. Last,
// once: the same rows leaving the list and the session with their items
// (leaveIds, what the pane does with the books an import stored): the
// interface thread's time, the session database's deletes included.
#include "BenchSupport.h"
#include "platform/gui/ZNTCoreList.h"
#include "staging/AppImportDatabase.h"
#include "ui/import/ImportRows.h"
#include "ui/import/QuietScanHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QStringListModel>
#include <cstdio>

namespace {

void selectEveryOther(QItemSelectionModel& selection, const QAbstractItemModel& model)
{
    QItemSelection chosen;
    for (int row = 0; row < model.rowCount(); row += 2)
        chosen.select(model.index(row, 0), model.index(row, 0));
    selection.select(chosen, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QList<int> everyOther(int rows)
{
    QList<int> out;
    for (int row = 0; row < rows; row += 2)
        out.append(row);
    return out;
}

// Ours: the list of the staged items, every other row selected and then gone.
double oursOnce(ImportScanSession& session, qsizetype& leftSelected)
{
    ZNTCoreList list;
    auto* rows = new ImportRows(&session);
    list.setRowModel(rows);
    rows->filter(QString());                          // every staged item, as ids
    list.resize(800, 600);
    list.show();
    QApplication::processEvents();
    selectEveryOther(*list.selectionModel(), *rows);
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    rows->removeRows(everyOther(rows->count()));
    list.repaint();
    const double ms = msSince(clock);
    leftSelected = list.selectionModel()->selectedRows().size();
    return ms;
}

// The peer: Qt's own list model, the same rows removed a run at a time.
double peerOnce(int count)
{
    QStringList texts;
    for (int row = 0; row < count; ++row)
        texts.append(QStringLiteral("Book %1").arg(row));
    QStringListModel model(texts);
    QListView view;
    view.setModel(&model);
    view.setUniformItemSizes(true);
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    selectEveryOther(*view.selectionModel(), model);
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    for (int row = count - 1 - (count - 1) % 2; row >= 0; row -= 2)
        model.removeRows(row, 1);
    view.repaint();
    return msSince(clock);
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useOffscreenUnlessGiven();
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 40000;
    std::printf("load %s%d rows, every other one taken out\n", loadAverageLine().constData(), count);

    QuietScanHost host;
    ImportScanSession session{nullptr, host};
    QList<DBResourceForImportRef> items;
    items.reserve(count);
    for (int row = 0; row < count; ++row)
        items.append(std::make_shared<DBResourceForImport>(QStringLiteral("Book %1").arg(row)));
    if (session.stageNow(items).size() != count) {
        std::printf("staging failed\n");
        return 1;
    }
    items.clear();

    QList<double> ours, peer;
    qsizetype leftSelected = -1;
    for (int round = 0; round < 5; ++round) {
        ours << oursOnce(session, leftSelected);
        peer << peerOnce(count);
    }
    const double oursMs = medianOf(ours);
    const double peerMs = medianOf(peer);
    std::printf("ours: %.1f ms median (rounds:", oursMs);
    for (const double ms : ours)
        std::printf(" %.1f", ms);
    std::printf("); Qt's list model a run at a time: %.1f ms median\n", peerMs);
    printFigure("import_rows_scattered_removal_ms", oursMs);
    printGoal("scattered rows out of the list, interface thread (< 50 ms)", measuredTime(oursMs) && oursMs < 50,
              QStringLiteral("%1 ms for %2 of %3 rows; Qt's list model %4 ms")
                  .arg(oursMs, 0, 'f', 1).arg(count / 2).arg(count).arg(peerMs, 0, 'f', 1));
    // The stored rows leaving the list and the session: once, as they are gone after.
    double leaveMs = -1;
    {
        ZNTCoreList list;
        auto* rows = new ImportRows(&session);
        list.setRowModel(rows);
        rows->filter(QString());
        list.resize(800, 600);
        list.show();
        QApplication::processEvents();
        QSet<qint64> stored;
        for (int row = 0; row < rows->count(); row += 2)
            stored.insert(rows->idAt(row));
        QElapsedTimer clock;
        clock.start();
        rows->leaveIds(stored);
        list.repaint();
        leaveMs = msSince(clock);
        std::printf("leaving the list and the session: %.1f ms, %d rows left\n", leaveMs, rows->count());
    }
    printFigure("import_rows_leave_ms", leaveMs);
    printGoal("stored rows leave the list and the session (< 50 ms)", measuredTime(leaveMs) && leaveMs < 50,
              QStringLiteral("%1 ms for %2 rows").arg(leaveMs, 0, 'f', 1).arg(count / 2));
    printGoal("no row that went stays selected", leftSelected == 0,
              QStringLiteral("%1 selected after").arg(leftSelected));
    return 0;
}
