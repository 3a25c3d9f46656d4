// The entry point of a command library: built once per command, with QORX_COMMAND_RUN naming the
// command's run function and QORX_COMMAND_NAME the command. The host looks the entry up by its
// name, kCommandEntry.

#include "BusyRepository.h"
#include "Commands.h"

#include "db/Database.h"

extern "C" Q_DECL_EXPORT int qorxRunCommand(const QStringList& args, qorx::host::Io& io)
{
    // Every command that fails on a lock another program holds says so in the same words, after
    // its own.
    const qorx::db::BusyWatch watch;
    const qorx::db::MissingTableWatch tables;
    const int rc = qorx::host::QORX_COMMAND_RUN(args, io);
    if (rc != 0) {
        qorx::host::reportBusyRepository(QStringLiteral(QORX_COMMAND_NAME), watch, io);
        qorx::host::reportNoRepository(QStringLiteral(QORX_COMMAND_NAME), tables, io);
    }
    return rc;
}
