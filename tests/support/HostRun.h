#pragma once

// Runs the command-line host in-process and collects what it printed; for tests that link QorxHost.

#include "Commands.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace qorx::test {

struct HostRun
{
    int rc;
    QString out;
    QString err;
};

inline HostRun runQorx(const QStringList& args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    host::Io io{o, e};
    const int rc = host::runHost(args, io);
    o.flush();
    e.flush();
    return {rc, out, err};
}

} // namespace qorx::test
