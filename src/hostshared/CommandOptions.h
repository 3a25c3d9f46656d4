#pragma once

#include <QAnyStringView>
#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>
#include <vector>

class QTextStream;

namespace qorx::host {

// An option a command knows: its name ("--profile") and how many values follow it (0: a flag).
struct OptionSpec
{
    const char* name;
    int values = 1;
    // Given again, its values are added to those given before (recode's --skip); any other option
    // given twice is refused.
    bool repeatable = false;
};

// The repository option, which every command on a repository knows.
inline constexpr OptionSpec kRepoOptionSpec{"--repo", 1};

// A command line read once, against the options its command knows: each option given with its
// values, and the operands in their order. Commands take their options from it alone and never
// look at the arguments again.
//
// "--name value..." and "--name=value" (for an option of one value) are alike. A value after
// "=" is taken whole, even one that begins with "--"; a value given as the next argument never
// begins with "--", which is an option (or the end of them) rather than its value. After "--"
// every argument is an operand. "--help" and "-h" ask for help, and help is answered whatever
// else the line holds.
class CommandLine
{
public:
    // Throws QorxError InvalidCall from `command`: an unknown option, named with the nearest known
    // one; an option without its values; a flag given a value; an option given twice.
    static CommandLine read(const QStringList& args, std::initializer_list<OptionSpec> known,
                            const QString& command);

    bool helpWanted() const { return m_help; }

    // Whether the option (a flag, or one with values) was given.
    bool has(QAnyStringView option) const;
    // The value of an option of one value; empty when it was not given.
    QString value(QAnyStringView option) const;
    // Every value given of the option, in their order; empty when it was not given.
    QStringList values(QAnyStringView option) const;

    const QStringList& operands() const { return m_operands; }

    // The options given that the command has not asked for, in the order given: a command whose
    // actions take different options refuses those its action left.
    QStringList unread() const;

private:
    struct Given
    {
        QString name;
        QStringList values;
    };
    const Given* find(QAnyStringView option) const;

    QStringList m_known;
    std::vector<Given> m_given;
    QStringList m_operands;
    bool m_help = false;
    mutable QSet<QString> m_asked;
};

// CommandLine::read at a command's entry: the line read, or nothing after printing why it cannot
// be read ("qorx mo read: unknown option --objct; did you mean --object?") to err, for the command
// to exit 2.
std::optional<CommandLine> readCommandLine(const QStringList& args, std::initializer_list<OptionSpec> known,
                                           const QString& command, QTextStream& err);

// Whether an argument asks for help ("--help" or "-h"), where a command reads a word before its
// options (its action).
bool isHelp(const QString& argument);

// The known option nearest to a mistyped one, empty when none is near enough to be meant.
QString nearestOption(const QString& given, std::initializer_list<OptionSpec> known);

} // namespace qorx::host
