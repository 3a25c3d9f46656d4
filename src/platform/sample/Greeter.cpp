#include "Greeter.h"

#include "ComponentRegistry.h"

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
        m_count = addInt16(m_count, amount, QStringLiteral("Greeter.Add"));
        return true;
    } catch (const QorxError& e) {
        m_errors.add(e);
        return false;
    }
}

} // namespace qorx::sample
