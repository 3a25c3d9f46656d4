/*
 * Shortens an error description to its first entry, without the provider tag and with a quoted
 * statement replaced; the full description becomes the details only when the text differs from it.
 */
#include "UserText.h"

#include <QRegularExpression>

namespace qorx::controls {

UserText userText(const QString& description)
{
    static const QRegularExpression connection(QStringLiteral("\\s*\\[Provider=[^\\]]*\\]"));
    // Greedy, so quotes inside the statement are covered too.
    static const QRegularExpression statement(
        QStringLiteral("(?:The statement|Cannot prepare the statement) \".*\"(?: failed)?"));
    // The chain's separator, as an error record joins its entries.
    QString text = description.section(QStringLiteral(";\r\n"), 0, 0);
    text.remove(connection);
    text.replace(statement, QStringLiteral("The repository refused a change"));
    text = text.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("The repository refused it (see the details)");
    return {text, text == description ? QString() : description};
}

} // namespace qorx::controls
