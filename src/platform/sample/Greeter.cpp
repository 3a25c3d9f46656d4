/*
 * Implements a component that is registered under a name, with a greeting that is both returned
 * and signalled, a counter that records its failures, and a join of many arguments.
 */
#include "Greeter.h"

#include "ComponentRegistry.h"

#include <QStringList>

namespace qorx::sample {

QORX_REGISTER_COMPONENT("QorxSample.Greeter", Greeter);

QString Greeter::Greet(const QString& greeting)
{
    const QString text = greeting + QStringLiteral(", ") + m_name + QStringLiteral("!");
    emit Greeted(text);
    return text;
}

bool Greeter::Add(int amount)
{
    try {
        // When addInt16 throws, the assignment does not happen: a count of 32767 plus 1 stays
        // 32767, the error is recorded and the caller gets false.
        m_count = addInt16(m_count, amount, QStringLiteral("Greeter.Add"));
        return true;
    } catch (const QorxError& e) {
        m_errors.add(e);
        return false;
    }
}

QString Greeter::Letter(const QString& To, const QString& From, int Day, int Month, int Year, bool Urgent,
                        double Amount, const QString& Subject, const QString& Line1, const QString& Line2,
                        const QString& Line3, qint16 Copies, const QString& Closing)
{
    // QString::number writes a double with six significant digits, so an Amount of 1234567 appears
    // as 1.23457e+06.
    return QStringList{To,
                       From,
                       QString::number(Day),
                       QString::number(Month),
                       QString::number(Year),
                       Urgent ? QStringLiteral("True") : QStringLiteral("False"),
                       QString::number(Amount),
                       Subject,
                       Line1,
                       Line2,
                       Line3,
                       QString::number(Copies),
                       Closing}
        .join(QLatin1Char('|'));
}

} // namespace qorx::sample
