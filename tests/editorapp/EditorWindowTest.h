#pragma once

// The mapping-editor window of `qorx-editor` on an object of the repository fixture's profile 2,
// shown with the real message boxes, for tests that drive it as a user would: keys and clicks into
// its panes, grid and tool bar.

#include "EditorSession.h"
#include "MappingEditorWindow.h"
#include "Prompter.h"
#include "ctlMappingControl.h"

#include "RepositoryFixture.h"
#include "TestRepository.h"
#include "db/Database.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>

#include <functional>
#include <memory>

namespace qorx::test {

class EditorWindowTest : public RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (IsSkipped())
            return;
        fixture::buildRepositoryFixture(connection());
        connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"),
                          {QStringLiteral("N"), 2});
        // A window waits for another program's lock as long as every program does: not the default
        // 30 seconds in tests that lock the repository.
        m_lockTimeout = qgetenv("QORX_LOCK_TIMEOUT");
        qputenv("QORX_LOCK_TIMEOUT", "1");
    }
    void TearDown() override
    {
        if (m_lockTimeout.isNull())
            qunsetenv("QORX_LOCK_TIMEOUT");
        else
            qputenv("QORX_LOCK_TIMEOUT", m_lockTimeout);
        RepositoryTest::TearDown();
    }
    // The box of a write that gave up on the repository `lock` holds, after `waited` ("1 second"),
    // in the words of the commands' busy line: SQLite cannot tell who holds its file; PostgreSQL
    // names the holding session among the others that hold locks.
    void expectBusyBox(const QString& text, const QString& nothingDone, qint64 holder, const char* waited = "1 second")
    {
        const QString tail = QStringLiteral(", and the wait for it ran out after %1. Try again once that program has "
                                            "finished, or let commands wait longer with QORX_LOCK_TIMEOUT=SECONDS. "
                                            "%2\n\nTry again?")
                                 .arg(QLatin1String(waited), nothingDone);
        if (engine() == db::Engine::SQLite) {
            EXPECT_EQ(text.toStdString(), ("The repository is busy: another connection holds its lock (SQLite does "
                                           "not tell which program)" +
                                           tail)
                                              .toStdString());
            return;
        }
        EXPECT_TRUE(text.startsWith(QStringLiteral("The repository is busy: "))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("process %1 (").arg(holder))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(tail)) << text.toStdString();
    }
    // The window the program opens on an object of profile 2, with the real message boxes.
    std::unique_ptr<editorapp::MappingEditorWindow> window(const char* object)
    {
        QStringList args{QStringLiteral("--profile"), QStringLiteral("2"),      QStringLiteral("--user"),
                         QStringLiteral("admin"),     QStringLiteral("--repo"), repoString()};
        const editorapp::EditorSession session = editorapp::openSession(args);
        const QString xml = editorapp::readMappingObject(session, QString::fromLatin1(object), false);
        auto w = std::make_unique<editorapp::MappingEditorWindow>(session, QString::fromLatin1(object), xml,
                                                                  false, prompter, errors);
        prompter.setParent(w.get());
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }
    template <typename T = QWidget> static T* find(const editorapp::MappingEditorWindow& w, const char* name)
    {
        T* found = w.control()->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QString ruleOf(const char* field)
    {
        return connection()
            .scalar(QStringLiteral(
                        "select mrul from zqmap140 where mprf = ? and tcpac = ? and tcmod = ? and tflno = ? "
                        "and dnum = ? and fdnm = ?"),
                    {2, QStringLiteral("tc"), QStringLiteral("ibd"), QStringLiteral("001"), 1,
                     QString::fromLatin1(field)})
            .toString();
    }
    QString preCondition()
    {
        return connection()
            .scalar(QStringLiteral(
                        "select prtx from zqmap120 where mprf = ? and tcpac = ? and tcmod = ? and tflno = ?"),
                    {2, QStringLiteral("tc"), QStringLiteral("ibd"), QStringLiteral("001")})
            .toString();
    }
    // Types a rule into the rule cell of the field's row, by keys, and leaves the cell editor open
    // with the focus.
    static void typeRule(editorapp::MappingEditorWindow& w, const QString& field, const QString& rule)
    {
        find<QTabWidget>(w, "MainTab")->setCurrentIndex(1);
        auto* grid = find<QTableWidget>(w, "RulesGrid");
        const int row = w.control()->GetRowNumber(field);
        ASSERT_GE(row, 0) << field.toStdString();
        grid->setFocus();
        grid->setCurrentCell(row, 1);
        QTest::keyClicks(grid, rule.left(1));
        auto* editor = find<QPlainTextEdit>(w, "txtgrdline");
        QTest::keyClicks(editor, rule.mid(1));
        ASSERT_TRUE(editor->hasFocus());
    }
    static void clickSave(editorapp::MappingEditorWindow& w)
    {
        QWidget* button = w.findChild<QToolBar*>(QStringLiteral("Tools"))->widgetForAction(w.saveAction());
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    controls::WidgetPrompter prompter;
    QString errorText;
    QTextStream errors{&errorText};

private:
    QByteArray m_lockTimeout;
};

// Watches, on a timer that runs only while the window's events go on, for the wait of a write on a
// locked repository: the busy cursor and the status text, before any box is shown.
class WaitWatch
{
public:
    explicit WaitWatch(std::function<QString()> status)
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, status = std::move(status)] {
            const QCursor* cursor = QApplication::overrideCursor();
            if (!QApplication::activeModalWidget() && cursor && cursor->shape() == Qt::WaitCursor &&
                status().contains(
                    QStringLiteral("Waiting for the repository: another program holds it locked")))
                m_seen = true;
        });
        m_timer.start();
    }
    bool seen() const { return m_seen; }

private:
    QTimer m_timer;
    bool m_seen = false;
};

} // namespace qorx::test
