// The controls inside a host window, going away while one of their children holds the focus.

#include "ComponentRegistry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace qorx;

namespace {

class ControlLifetimeTest : public ::testing::TestWithParam<const char*>
{};

// The first child of the control that takes the focus by the Tab key, as the user reaches it.
QWidget* firstFocusableChild(QWidget* control)
{
    for (QWidget* w = control->nextInFocusChain(); w != control; w = w->nextInFocusChain())
        if (control->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    return nullptr;
}

// A host that moves the focus to a widget of its own when the control goes: the focus leaves the
// control's child while the control is being destroyed, and nothing of the control may run then.
TEST_P(ControlLifetimeTest, FocusMovedAwayWhileTheControlIsDestroyed)
{
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* own = new QLineEdit(&host);
    layout->addWidget(own);
    std::unique_ptr<QObject> object = ComponentRegistry::instance().create(QString::fromLatin1(GetParam()));
    auto* control = qobject_cast<QWidget*>(object.get());
    ASSERT_NE(control, nullptr);
    layout->addWidget(control);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QWidget* child = firstFocusableChild(control);
    ASSERT_NE(child, nullptr);
    child->setFocus();
    ASSERT_TRUE(control->isAncestorOf(QApplication::focusWidget()));
    QObject::connect(control, &QObject::destroyed, own, [own] { own->setFocus(); });
    object.reset();
    EXPECT_EQ(QApplication::focusWidget(), own);
    QTest::keyClicks(own, QStringLiteral("ok"));
    EXPECT_EQ(own->text(), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlLifetimeTest,
                         ::testing::Values("Qorx21TextBox.Qorx21SyntTextBox", "QorxMapRuleEditor.ctlMappingControl",
                                           "Qorx20ShowMapObjectCtl.ShowMapObjectCtl",
                                           "Qorx21FunctionControl.FunctionControl"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             const std::string name = info.param;
                             return name.substr(name.find('.') + 1);
                         });

} // namespace
