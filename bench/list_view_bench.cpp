// list_view_bench [rows]: the list control (ZNTCoreList) over a flat model of
// a million rows (unless given), offscreen, against a tree view set up as the
// control's view was, both taken in turn (best and median of 5 rounds):
//   set      setModel to the first paint (< 100 ms at a million rows)
//   reset    a model reset (a new list of rows) to the first paint (< 100 ms)
//   grow     a reset from 20 rows to them all, to the first paint
//   scroll   the worst and the median frame of page downs, jumps of the
//            scroll bar and a drag to the end (< 16 ms)
// Processor time is printed beside wall time.
#include "BenchSupport.h"
#include "platform/gui/ZNTCoreList.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kColumns = 6;

// Rows made on demand, as the book list's rows are.
class FlatRows : public QAbstractTableModel {
public:
    explicit FlatRows(int rows) : mRows(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : mRows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumns; }
    bool hasChildren(const QModelIndex& parent = {}) const override { return !parent.isValid(); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return QStringLiteral("Cell %1 of row %2").arg(index.column()).arg(index.row() + mShift);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return QStringLiteral("Column %1").arg(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    void reset(int rows = -1)
    {
        beginResetModel();
        ++mShift;
        if (rows >= 0)
            mRows = rows;
        endResetModel();
    }

private:
    int mRows;
    int mShift = 0;
};

double processMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

struct Took {
    double wallMs = 0;
    double cpuMs = 0;
};

template<typename F>
Took timed(F&& work)
{
    QElapsedTimer clock;
    const double cpu = processMs();
    clock.start();
    work();
    return {clock.nsecsElapsed() / 1e6, processMs() - cpu};
}

// A tree view set up as the list control was before it became a table.
class TreeList : public QTreeView {
public:
    TreeList()
    {
        setRootIsDecorated(false);
        setItemsExpandable(false);
        setIndentation(0);
        setUniformRowHeights(true);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    }
};

struct Round {
    Took set, reset, grow;
    QList<double> frames;
};

Round measure(QAbstractItemView* view, int rows)
{
    Round round;
    view->resize(900, 700);
    view->show();
    QCoreApplication::processEvents();
    FlatRows model(rows);
    round.set = timed([&] {
        view->setModel(&model);
        view->viewport()->repaint();
    });
    round.reset = timed([&] {
        model.reset();
        view->viewport()->repaint();
    });
    model.reset(20);
    view->viewport()->repaint();
    round.grow = timed([&] {
        model.reset(rows);
        view->viewport()->repaint();
    });
    view->setCurrentIndex(model.index(0, 0));
    auto frame = [&](auto&& step) {
        round.frames << timed([&] {
            step();
            view->viewport()->repaint();
        }).wallMs;
    };
    for (int page = 0; page < 20; ++page)
        frame([&] { QTest::keyClick(view, Qt::Key_PageDown); });
    QScrollBar* bar = view->verticalScrollBar();
    for (int jump = 1; jump <= 20; ++jump)
        frame([&] { bar->setValue(bar->maximum() / 21 * jump); });
    for (int step = 0; step < 20; ++step)
        frame([&] { bar->setValue(bar->value() + bar->maximum() / 400); });
    frame([&] { QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier); });
    view->setModel(nullptr);
    return round;
}

void report(const char* name, const QList<Round>& rounds)
{
    auto best = [](QList<double> v) { std::sort(v.begin(), v.end()); return v.first(); };
    auto median = [](QList<double> v) { std::sort(v.begin(), v.end()); return v.at(v.size() / 2); };
    QList<double> setWall, setCpu, resetWall, resetCpu, growWall, growCpu, worst, frames;
    for (const Round& r : rounds) {
        setWall << r.set.wallMs;
        setCpu << r.set.cpuMs;
        resetWall << r.reset.wallMs;
        resetCpu << r.reset.cpuMs;
        growWall << r.grow.wallMs;
        growCpu << r.grow.cpuMs;
        worst << *std::max_element(r.frames.cbegin(), r.frames.cend());
        frames << r.frames;
    }
    std::printf("%-6s set   best %7.1f ms median %7.1f ms (processor %7.1f ms)\n", name, best(setWall),
                median(setWall), median(setCpu));
    std::printf("%-6s reset best %7.1f ms median %7.1f ms (processor %7.1f ms)\n", name, best(resetWall),
                median(resetWall), median(resetCpu));
    std::printf("%-6s grow  best %7.1f ms median %7.1f ms (processor %7.1f ms)\n", name, best(growWall),
                median(growWall), median(growCpu));
    std::printf("%-6s scroll worst frame best %5.1f ms median %5.1f ms, median frame %5.2f ms\n", name, best(worst),
                median(worst), median(frames));
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useOffscreenUnlessGiven();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::printf("load %s%d rows\n", loadAverageLine().constData(), rows);
    QList<Round> list, tree;
    for (int round = 0; round < 5; ++round) {
        {
            ZNTCoreList view;
            list << measure(&view, rows);
        }
        {
            TreeList view;
            tree << measure(&view, rows);
        }
    }
    report("list", list);
    report("tree", tree);
    auto worstOf = [](const QList<Round>& rounds, auto field) {
        QList<double> v;
        for (const Round& r : rounds)
            v << (r.*field).wallMs;
        std::sort(v.begin(), v.end());
        return v.at(v.size() / 2);
    };
    const double set = worstOf(list, &Round::set);
    const double reset = worstOf(list, &Round::reset);
    printGoal("list: setModel to the first paint (< 100 ms)", set < 100, QStringLiteral("%1 ms").arg(set, 0, 'f', 1));
    printGoal("list: reset to the first paint (< 100 ms)", reset < 100, QStringLiteral("%1 ms").arg(reset, 0, 'f', 1));
    return 0;
}
