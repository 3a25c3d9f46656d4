#include "HostRun.h"

#include <QApplication>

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

int main(int argc, char** argv)
{
    // Test discovery runs the program outside CTest's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
