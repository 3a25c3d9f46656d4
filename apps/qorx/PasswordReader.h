#pragma once

#include <QString>
#include <QTextStream>

namespace qorx::host {

// Reads passwords for a command: one a line from standard input (--password-stdin), or from the
// terminal without echo. A password never comes from the command line.
class PasswordReader
{
public:
    // `command` names the command in error texts ("qorx user").
    PasswordReader(bool fromStdin, QTextStream& err, QString command);

    QString read(const QString& prompt);
    // A new password: asked twice on the terminal, once from standard input.
    QString readNew(const QString& prompt);

private:
    bool m_fromStdin;
    QTextStream& m_err;
    QString m_command;
};

} // namespace qorx::host
