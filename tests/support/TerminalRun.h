#pragma once

// Runs the built qorx program (beside the test program) as a user at a terminal would: its
// standard error on a pseudo-terminal, its standard output on a pipe, so that what goes to each
// can be told apart. The terminal is raw: its bytes are the program's own.

#include <QByteArray>
#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace qorx::test {

struct TerminalRun
{
    int rc = -1;
    QByteArray out;      // standard output
    QByteArray terminal; // standard error, as the terminal received it
};

// `onTerminal` false: standard error goes to a pipe instead, as from a script or a log.
inline TerminalRun runQorxProgram(const QStringList& args, bool onTerminal)
{
    TerminalRun run;
    int errRead = -1, errWrite = -1;
    if (onTerminal) {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&errRead, &errWrite, nullptr, &raw, nullptr) != 0)
            return run;
    } else {
        int fds[2];
        if (pipe(fds) != 0)
            return run;
        errRead = fds[0];
        errWrite = fds[1];
    }
    int outPipe[2];
    if (pipe(outPipe) != 0)
        return run;

    const std::string program =
        (QCoreApplication::applicationDirPath() + QStringLiteral("/qorx")).toStdString();
    std::vector<std::string> texts{program};
    for (const QString& a : args)
        texts.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite, 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errRead);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errWrite);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errRead);
        return run;
    }

    // Both read to their end side by side, so that neither fills up while the other is waited
    // for. A terminal whose last writer is gone reports EIO instead of an end.
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errRead, POLLIN, 0}};
    QByteArray* into[2] = {&run.out, &run.terminal};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, n);
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace qorx::test
