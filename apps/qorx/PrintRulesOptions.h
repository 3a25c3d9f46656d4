#pragma once

#include "CommandOptions.h"

namespace qorx::host {

// print-rules' command line (after the command's name), read alike by the command and by its
// library's creation of the GUI application object that PDF output needs.
CommandLine readPrintRulesLine(const QStringList& args);

// Whether the line writes a PDF; false for a line the command refuses.
bool printRulesWritesPdf(const QStringList& args);

} // namespace qorx::host
