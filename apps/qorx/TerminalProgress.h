#pragma once

// How far a long run is: one line on standard error, rewritten in place, while standard error is
// a terminal. Elsewhere (a file, a pipe, the tests' string streams) nothing at all, so that logs
// and the programs that read a command's output see the same lines as ever.

#include "Commands.h"
#include "ProgressMeter.h"

#include <cstdio>
#include <unistd.h>

namespace qorx::host {

class TerminalProgress
{
public:
    TerminalProgress(Io& io, QString command)
        : m_io(io), m_command(std::move(command)), m_on(io.err.device() && isatty(fileno(stderr)))
    {
    }
    ~TerminalProgress() { end(); }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    // The observer of the run's counts; none off a terminal, so that the run does not even look
    // at the clock.
    ProgressMeter::Observer observer()
    {
        if (!m_on)
            return {};
        return [this](qint64 read, qint64 written) {
            m_io.err << "\r" << m_command << ": " << read << " record(s) read, " << written << " written";
            m_io.err.flush();
            m_shown = true;
        };
    }

    // Ends the progress line, before the command prints anything else.
    void end()
    {
        if (!m_shown)
            return;
        m_shown = false;
        m_io.err << "\n";
        m_io.err.flush();
    }

private:
    Io& m_io;
    QString m_command;
    bool m_on;
    bool m_shown = false;
};

} // namespace qorx::host
