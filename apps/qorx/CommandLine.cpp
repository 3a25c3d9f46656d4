// What the host reads from a command line before any command library is loaded: which command
// may need a GUI application object. The command's options are its library's to read.

#include "Commands.h"

namespace qorx::host {

bool mayNeedGuiApplication(const QStringList& args)
{
    return args.value(0) == QLatin1String("print-rules");
}

} // namespace qorx::host
