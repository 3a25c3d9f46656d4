// Filling the mapping-object browser with 3,000 and with 30,000 records and then searching the
// last row by its key, on the offscreen platform with the control shown. The fill may grow at most
// a little faster than linearly: 30,000 records at most 12 times 3,000 (duplicate keys are found
// through a hash, and the rows after the first screen reach the list in one batch).
//
//   build/bin/bench_browserfill [REPETITIONS]
#include "ShowMapObjectCtl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using qorx::browsers::ShowMapObjectCtl;

namespace {

QString recordSet(int count)
{
    QStringList records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString table = QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
        records << QStringList{QStringLiteral("MVECGNDX").mid(i % 8, 1), QStringLiteral("12"), QStringLiteral("B61A"),
                               QStringLiteral("01"), QStringLiteral("CUS1"), QStringLiteral("td"),
                               table.left(3), table.mid(3), QStringLiteral("user%1").arg(i % 17),
                               QStringLiteral("12/14/2026 9:00:00 AM"), i % 5 == 0 ? QStringLiteral("Y") : QString(),
                               i % 7 == 0 ? QStringLiteral("td%1,td%2").arg(i).arg(i + 1) : QString(),
                               QString::number(i % 3 == 0 ? 1 : 0), QString()}
                       .join(QLatin1Char('|'));
    }
    return records.join(QLatin1Char('^'));
}

struct Times
{
    double fill;
    double search;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    ShowMapObjectCtl control;
    control.setScm(QStringLiteral("Y"));
    control.setWorkingProfile(12);
    control.setLoggedInUser(QStringLiteral("user1"));
    control.show();
    if (!QTest::qWaitForWindowExposed(&control))
        std::fprintf(stderr, "window not exposed\n");

    const int sizes[] = {3000, 30000};
    const QString sets[] = {recordSet(sizes[0]), recordSet(sizes[1])};
    std::vector<double> fills[2], searches[2];
    // The sizes take turns, so that both meet the same machine.
    for (int r = 0; r < repetitions; ++r)
        for (int s = 0; s < 2; ++s) {
            // Emptying the list of the other size is not timed.
            control.Populate_Mapping_Object(recordSet(1), {}, {}, {}, {}, 0);
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            control.Populate_Mapping_Object(sets[s], {}, {}, {}, {}, 0);
            QApplication::processEvents();
            fills[s].push_back(double(t.nsecsElapsed()) / 1e6);
            const QString last = QStringLiteral("%1").arg(sizes[s] - 1, 6, 10, QLatin1Char('0'));
            t.restart();
            const bool found = control.SearchMappingObject(QStringLiteral("td") + last, QStringLiteral("B61A"),
                                                           QStringLiteral("01"), QStringLiteral("CUS1"), 12);
            QApplication::processEvents();
            searches[s].push_back(double(t.nsecsElapsed()) / 1e6);
            if (!found)
                std::fprintf(stderr, "the last row was not found\n");
        }
    const Times small{median(fills[0]), median(searches[0])};
    const Times large{median(fills[1]), median(searches[1])};
    const double ratio = large.fill / small.fill;
    std::printf("fill:    %5d records %8.1f ms   %5d records %8.1f ms   ratio %5.2f (limit 12)\n", sizes[0], small.fill,
                sizes[1], large.fill, ratio);
    std::printf("search of the last row by key: %8.2f ms   %8.2f ms\n", small.search, large.search);
    return ratio <= 12.0 ? 0 : 1;
}
