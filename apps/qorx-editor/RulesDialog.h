#pragma once

#include <QDialog>

class QTextBrowser;

namespace qorx::editorapp {

// The rule listing of one object, read-only, its font tags shown as colours ("Rules of CODE").
// The text can be selected and copied; nothing in it can be changed.
class RulesDialog : public QDialog
{
    Q_OBJECT
public:
    RulesDialog(const QString& object, const QString& listing, QWidget* parent = nullptr);

    QTextBrowser* text() const { return m_text; }

private:
    QTextBrowser* m_text;
};

} // namespace qorx::editorapp
