// The list of 100,000 rows by 10 typed columns: filling it from its text and
// one typed sort (a DOUBLE column), beside a QSortFilterProxyModel over a
// plain QStandardItemModel holding the same data and sorting the same column
// by value, both with a view attached; and the grid filled with the same
// table. Offscreen; nothing is shown.
#include <QApplication>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <string>

#include "controls/grid_control.h"
#include "controls/list_object.h"
#include "ratio_reporter.h"

namespace {

constexpr int rows = 100000;
// Indexed by column number and handed to AddColumnHeader. The cell texts do not come from this
// table: listText picks their form by column number modulo 5.
const char* types[] = {"STRING", "LONG", "DOUBLE", "DATE",   "STRING",
                       "DOUBLE", "LONG", "STRING", "DOUBLE", "LONG"};

// The lambda runs on the first call only; later calls return the same string, so all three
// benchmarks load identical data. The fixed seed makes it the same from run to run too.
const std::string& listText() {
    static std::string text = [] {
        std::string t;
        t.reserve(std::size_t(rows) * 80);
        unsigned seed = 12345;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 10; ++c) {
                // The low bits of a power-of-two linear congruential generator repeat after short
                // periods, so the lowest eight are dropped before the modulo operations. Unsigned
                // overflow in next() wraps by definition.
                unsigned v = next() >> 8;
                switch (c % 5) {
                case 0:
                    t += "Channel " + std::to_string(v % 5000);
                    break;
                case 1:
                    // Whole numbers from -100000 to 99999.
                    t += std::to_string(int(v % 200000) - 100000);
                    break;
                case 2:
                    // Values from -1000 to 999.999 in steps of 0.001: a remainder of 1500 gives
                    // "-998.500000".
                    t += std::to_string((double(v % 2000000) - 1000000.0) / 1000.0);
                    break;
                case 3:
                    // Years 2010 to 2024, months 01 to 09 and days 10 to 18, so each result is a
                    // real date of fixed width: v = 20 gives "2015-03-12".
                    t += "20" + std::to_string(10 + v % 15) + "-0" + std::to_string(1 + v % 9) +
                         "-1" + std::to_string(v % 9);
                    break;
                default:
                    t += std::to_string(v % 1000) + ".5";
                }
                // The last row ends in a line break as well, so a plain split on it yields an
                // empty piece at the end.
                t += c < 9 ? "\t" : "\r\n";
            }
        }
        return t;
    }();
    return text;
}

// The list needs an owner to point at; the empty override keeps selection handling from adding
// work to the timing.
struct Owner : controls::ListOwner {
    void SetSelectedItems() override {}
};

void ListObjectLoadAndSort(benchmark::State& state) {
    for (auto _ : state) {
        controls::ListView view;
        QTimer timer;
        Owner owner;
        // Declared last so that it is destroyed first, while the view, timer and owner it points
        // to still exist.
        controls::ListObject list;
        list.lv = &view;
        list.tmr = &timer;
        list.frm = &owner;
        list.InitList();
        for (int c = 0; c < 10; ++c)
            list.AddColumnHeader("C" + std::to_string(c), types[c], 1000);
        list.ListString = listText();
        list.UpdateList();
        list.lv_ColumnClick(4); // typed column 3: DOUBLE
        benchmark::DoNotOptimize(list.TextMatrix(1, 3));
    }
}

// Splitting the text and building the items is timed along with the sort, to match the list, which
// also starts from the raw text.
void ProxyOverStandardModel(benchmark::State& state) {
    for (auto _ : state) {
        QTreeView view;
        QStandardItemModel model;
        const QString text = QString::fromStdString(listText());
        const QStringList lines = text.split("\r\n", Qt::SkipEmptyParts);
        model.setColumnCount(10);
        model.setRowCount(int(lines.size()));
        for (int r = 0; r < lines.size(); ++r) {
            const QStringList cells = lines[r].split('\t');
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QStandardItem(cells[c]);
                bool ok = false;
                double v = cells[c].toDouble(&ok);
                // Only the numeric columns get a number under UserRole, the role the proxy sorts
                // by. Their display text stays as it was.
                if (ok && (c % 5 == 1 || c % 5 == 2 || c % 5 == 4))
                    item->setData(v, Qt::UserRole);
                // The model takes ownership of the item, so nothing here deletes it.
                model.setItem(r, c, item);
            }
        }
        QSortFilterProxyModel proxy;
        proxy.setSourceModel(&model);
        // With the default display role the cells would compare as text, putting "10.5" before
        // "9.5".
        proxy.setSortRole(Qt::UserRole);
        // Attached before the sort, so the view's reaction to the new order is part of the
        // measured time.
        view.setModel(&proxy);
        proxy.sort(2, Qt::DescendingOrder);
        benchmark::DoNotOptimize(proxy.index(0, 2).data());
    }
}

// The grid filled with the same table (for information: no reference).
void GridControlFill(benchmark::State& state) {
    for (auto _ : state) {
        controls::GridControl grid;
        grid.InitGrid();
        grid.FixedRows = 1;
        grid.GetGridFromString(listText());
        grid.FillGridSheet();
        benchmark::DoNotOptimize(grid.GridWidth);
    }
}

// A fixed iteration count becomes part of the benchmark's name as "/iterations:3"; the names given
// to runWithRatios in main must change with it.
BENCHMARK(GridControlFill)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ListObjectLoadAndSort)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ProxyOverStandardModel)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // QApplication reads the platform when it is constructed, so this has to come first. It
    // replaces any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Builds the shared text now, so that the first benchmark to run does not pay for it.
    listText();
    return tzbench::runWithRatios(
        argc, argv,
        {{"ListObjectLoadAndSort/iterations:3", "ProxyOverStandardModel/iterations:3", 1.0}});
}
