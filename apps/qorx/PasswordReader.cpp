/*
 * Reads one password line from standard input or, with echo switched off, from the terminal.
 * readNew() builds on read() and asks again only at the terminal.
 */
#include "PasswordReader.h"

#include "QorxError.h"

#include <iostream>
#include <string>

#include <termios.h>
#include <unistd.h>

namespace qorx::host {

PasswordReader::PasswordReader(bool fromStdin, QTextStream& err, QString command)
    : m_fromStdin(fromStdin), m_err(err), m_command(std::move(command))
{
}

QString PasswordReader::read(const QString& prompt)
{
    std::string line;
    if (m_fromStdin) {
        if (!std::getline(std::cin, line))
            throw QorxError(err::InvalidCall, m_command, QStringLiteral("standard input holds no password line"));
    } else {
        if (!isatty(STDIN_FILENO))
            throw QorxError(err::InvalidCall, m_command,
                            QStringLiteral("no terminal to ask for the password; use --password-stdin"));
        m_err << prompt;
        m_err.flush();
        termios saved{};
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards keys typed before the prompt, so they do not become part of the
        // password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        const bool ok = static_cast<bool>(std::getline(std::cin, line));
        // Echo is restored before ok is tested, so the exception below does not leave the terminal
        // silent.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the line break is written here.
        m_err << "\n";
        m_err.flush();
        if (!ok)
            throw QorxError(err::InvalidCall, m_command, QStringLiteral("no password given"));
    }
    // Input with CR LF line ends leaves a CR after getline(): "abc\r" becomes "abc".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

QString PasswordReader::readNew(const QString& prompt)
{
    const QString first = read(prompt);
    if (!m_fromStdin && read(QStringLiteral("Repeat the password: ")) != first)
        throw QorxError(err::InvalidCall, m_command, QStringLiteral("the passwords differ"));
    return first;
}

} // namespace qorx::host
