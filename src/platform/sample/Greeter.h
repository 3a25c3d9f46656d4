#pragma once

#include "QorxError.h"

#include <QObject>

namespace qorx::sample {

// A small component that shows how every component is built and driven by name: properties,
// operations, an event and error properties with the append rule.
class Greeter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ name WRITE setName)
    Q_PROPERTY(int Count READ count)
    Q_PROPERTY(long ErrorNumber READ errorNumber)
    Q_PROPERTY(QString ErrorDescription READ errorDescription)
public:
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    int count() const { return m_count; }
    long errorNumber() const { return m_errors.number(); }
    QString errorDescription() const { return m_errors.description(); }

    // Returns "<greeting>, <Name>!" and raises Greeted with it.
    Q_INVOKABLE QString Greet(const QString& greeting);
    // Adds to Count; fails with 6 when the count leaves 16 bits.
    Q_INVOKABLE bool Add(int amount);
    // Returns the thirteen values joined by "|" (True/False for Urgent): an operation with more
    // parameters than the platform's generic call arguments carry, as check-in and copy take.
    Q_INVOKABLE QString Letter(const QString& To, const QString& From, int Day, int Month, int Year,
                               bool Urgent, double Amount, const QString& Subject, const QString& Line1,
                               const QString& Line2, const QString& Line3, qint16 Copies,
                               const QString& Closing);

signals:
    void Greeted(const QString& text);

private:
    QString m_name;
    qint16 m_count = 0;
    ErrorRecord m_errors;
};

} // namespace qorx::sample
