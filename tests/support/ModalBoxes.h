#pragma once

// Real modal boxes in tests: a timer waits for the next modal window (a QMessageBox, an input
// dialog of Qt's or of the program's own, any dialog) to show, records what it shows, and does what
// a user would do in it. Each action is queued; the timer fires while the box's own event loop runs,
// so nothing waits for a person. A box that comes when no action is queued is recorded and closed
// as by Escape.
//
//   ModalBoxes boxes;
//   boxes.press(QMessageBox::Ok);
//   EXPECT_EQ(prompter.message({...}), PromptAnswer::Ok);

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

namespace qorx::test {

class ModalBoxes
{
public:
    // What the box showed when its action ran.
    struct Seen
    {
        QString title;
        QString text;
        QString details; // a message box's detailed text
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    ModalBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    // The next box: click its standard button.
    void press(QMessageBox::StandardButton button)
    {
        then([button](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                if (QAbstractButton* b = box->button(button))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
    }
    // The next box: a key (Enter, Escape) as the user would press it.
    void key(Qt::Key key)
    {
        then([key](QWidget* w) { QTest::keyClick(w, key); });
    }
    // The next input dialog: type the text and press OK.
    void input(const QString& text)
    {
        then([text](QWidget* w) {
            if (auto* d = qobject_cast<QInputDialog*>(w)) {
                d->setTextValue(text);
                d->accept();
            } else if (QLabel* prompt = promptOf(w)) {
                static_cast<QPlainTextEdit*>(prompt->buddy())->setPlainText(text);
                static_cast<QDialog*>(w)->accept();
            }
        });
    }
    void then(std::function<void(QWidget*)> action) { m_actions.push_back(std::move(action)); }

    bool allUsed() const { return m_actions.empty(); }
    const std::vector<Seen>& seen() const { return m_seen; }

private:
    // The prompt of an input dialog of the program's own: the label of its text box.
    static QLabel* promptOf(QWidget* w)
    {
        if (!qobject_cast<QDialog*>(w))
            return nullptr;
        for (QLabel* label : w->findChildren<QLabel*>())
            if (qobject_cast<QPlainTextEdit*>(label->buddy()))
                return label;
        return nullptr;
    }

    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == m_last)
            return;
        if (!w->isVisible())
            return;
        m_last = w;
        Seen s;
        s.title = w->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            s.text = box->text();
            s.details = box->detailedText();
            s.buttons = box->standardButtons();
            if (box->defaultButton())
                s.defaultButton = box->standardButton(box->defaultButton());
        } else if (auto* d = qobject_cast<QInputDialog*>(w)) {
            s.text = d->labelText();
        } else if (QLabel* prompt = promptOf(w)) {
            s.text = prompt->text();
        }
        m_seen.push_back(s);
        if (m_actions.empty()) {
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        const std::function<void(QWidget*)> action = std::move(m_actions.front());
        m_actions.pop_front();
        action(w);
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    std::deque<std::function<void(QWidget*)>> m_actions;
    std::vector<Seen> m_seen;
};

} // namespace qorx::test
