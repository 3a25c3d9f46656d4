#pragma once

#include <QWidget>

namespace qorx::test {

// A widget component for tests only, registered as "QorxTestWidgets.Panel": the control
// libraries' classes are built on QWidget in the same way.
class TestPanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption)
public:
    QString caption() const { return m_caption; }
    void setCaption(const QString& caption) { m_caption = caption; }

    Q_INVOKABLE QString Describe() const;

private:
    QString m_caption;
};

} // namespace qorx::test
