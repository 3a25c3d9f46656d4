/*
 * Reads the print-rules arguments against one option table and tells from that reading whether the
 * output format is PDF.
 */
#include "PrintRulesOptions.h"

#include "QorxError.h"

namespace qorx::host {

CommandLine readPrintRulesLine(const QStringList& args)
{
    return CommandLine::read(args,
                             {kRepoOptionSpec,
                              {"--legacy", 0},
                              {"--docs", 0},
                              {"--mscript", 0},
                              {"--no-mscript", 0},
                              {"--profile"},
                              {"--object"},
                              {"--revision"},
                              {"--vrc", 3},
                              {"--format"},
                              {"--out"}},
                             QStringLiteral("qorx print-rules"));
}

bool printRulesWritesPdf(const QStringList& args)
{
    try {
        const CommandLine line = readPrintRulesLine(args);
        // A wish for help outweighs the format, and the comparison is case-sensitive: "PDF" gives
        // false.
        return !line.helpWanted() && line.value("--format") == QLatin1String("pdf");
    } catch (const QorxError&) {
        // The error is dropped here; reading the same arguments again with readPrintRulesLine
        // throws it again.
        return false;
    }
}

} // namespace qorx::host
