#pragma once

#include <QString>
#include <QStringList>

#include <initializer_list>

class QTextStream;

namespace qorx::host {

// An option a command knows: its name ("--profile") and how many values follow it (0: a flag).
struct OptionSpec
{
    const char* name;
    int values = 1;
};

// The repository option, which every command on a repository knows.
inline constexpr OptionSpec kRepoOptionSpec{"--repo", 1};

// Reads a command's arguments against the options it knows, before it takes any of them:
// "--name value..." and "--name=value" alike (the second for an option of one value). An unknown
// option is refused naming the nearest known one, an option without its values naming them, a
// flag given a value as such (QorxError InvalidCall from `command`). Returns the arguments with
// every option as "--name value...", the others in their order, for takeFlag and
// takeOptionValue(s). After "--" every argument is an operand.
QStringList readOptions(const QStringList& args, std::initializer_list<OptionSpec> known,
                        const QString& command);

// readOptions at a command's entry: replaces args with what it read, or prints why it cannot
// ("qorx mo read: unknown option --objct; did you mean --object?") to err
// and returns false, for the command to exit 2.
bool readOptions(QStringList& args, std::initializer_list<OptionSpec> known, const QString& command,
                 QTextStream& err);

// The known option nearest to a mistyped one, empty when none is near enough to be meant.
QString nearestOption(const QString& given, std::initializer_list<OptionSpec> known);

} // namespace qorx::host
