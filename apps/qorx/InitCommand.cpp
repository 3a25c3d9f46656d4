#include "Commands.h"

namespace qorx::host {

int runInit(const QStringList& args, Io& io)
{
    if (wantsHelp(args)) {
        io.out << "Usage: qorx init [--repo CONNECTION]\n\n"
               << "Creates the repository tables. Not available yet in this build.\n";
        return 0;
    }
    io.err << "qorx init: creating the repository is not available yet in this build\n";
    return 1;
}

} // namespace qorx::host
