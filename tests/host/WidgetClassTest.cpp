#include "HostRun.h"

#include <gtest/gtest.h>

using qorx::test::HostRun;
using qorx::test::runQorx;

// Under the command-line host (no QApplication) a widget class is refused with a clear error;
// constructing it would abort the program.
TEST(WidgetClassWithoutApplication, IsRefusedWithAClearError)
{
    const HostRun r = runQorx({QStringLiteral("invoke"), QStringLiteral("QorxTestWidgets.Panel"),
                               QStringLiteral("Caption=Items"), QStringLiteral("Describe")});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.out, QString());
    EXPECT_EQ(r.err, QStringLiteral("qorx invoke: error 429: QorxTestWidgets.Panel needs a QApplication; use "
                                    "qorx-editor\n"));
}
