// The entry point of a command library: built once per command, with QORX_COMMAND_RUN naming the
// command's run function. The host looks the entry up by its name, kCommandEntry.

#include "Commands.h"

extern "C" Q_DECL_EXPORT int qorxRunCommand(const QStringList& args, qorx::host::Io& io)
{
    return qorx::host::QORX_COMMAND_RUN(args, io);
}
