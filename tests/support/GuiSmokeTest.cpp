/*
 * Shows that a widget can be created, sized and shown while a QApplication is running.
 */
#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

TEST(GuiTestMain, WidgetsCanBeCreatedWithoutADisplay)
{
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    QWidget w;
    w.resize(40, 30);
    w.show();
    EXPECT_EQ(w.size(), QSize(40, 30));
}
