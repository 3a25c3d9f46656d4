#include "HostRun.h"

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;

// The same class is created where a QApplication runs, as in the widget programs.
TEST(WidgetClassUnderApplication, IsCreatedAndDriven)
{
    const HostRun r = runQorx({QStringLiteral("invoke"), QStringLiteral("qorxtestwidgets.panel"),
                               QStringLiteral("Caption=Items"), QStringLiteral("Describe")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Result: Items (QWidget)\n"));
}
