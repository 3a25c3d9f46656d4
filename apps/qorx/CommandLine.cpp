// What the host reads from a command line before any command library is loaded; command
// libraries share the help test.

#include "Commands.h"

namespace qorx::host {

bool wantsHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"));
}

bool needsGuiApplication(const QStringList& args)
{
    if (args.value(0) != QLatin1String("print-rules"))
        return false;
    const qsizetype format = args.indexOf(QStringLiteral("--format"));
    return (format >= 0 && args.value(format + 1) == QLatin1String("pdf")) ||
           args.contains(QStringLiteral("--format=pdf"));
}

} // namespace qorx::host
