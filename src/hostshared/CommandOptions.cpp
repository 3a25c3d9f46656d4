/*
 * Reads a command's arguments against the options it declares and keeps the result for questions
 * by name. CommandLine::read walks the arguments once, sorting them into operands, options with
 * their values and a help request, and throws the first fault unless help was asked for.
 * Afterwards has, value and values go through find, which also notes which options were asked
 * about, so that unread can name given options the command ignored. readCommandLine wraps the
 * reading for commands that want a printed message instead of an exception.
 */
#include "CommandOptions.h"

#include "QorxError.h"

#include <QTextStream>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace qorx::host {

namespace {

// Edits (insert, delete, replace, swap of two neighbours) that turn a into b.
int editDistance(const QString& a, const QString& b)
{
    const qsizetype n = a.size(), m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b, so the
    // table needs one row and one column more than the lengths.
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    // Reaching an empty text from i characters takes i deletions; the first row holds the matching
    // insertions.
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // Counts two swapped neighbours as one edit: "--tset" is 1 away from "--test", where
            // replacements alone would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

const OptionSpec* findSpec(const QString& name, std::initializer_list<OptionSpec> known)
{
    // Names are compared with their dashes and in exact case. The pointer leads into the caller's
    // list and is valid only as long as that list is.
    for (const OptionSpec& s : known)
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

QString needsValues(const OptionSpec& s)
{
    return QLatin1String(s.name) + (s.values == 1 ? QStringLiteral(" needs a value")
                                                  : QStringLiteral(" needs %1 values").arg(s.values));
}

} // namespace

QString nearestOption(const QString& given, std::initializer_list<OptionSpec> known)
{
    QString best;
    int bestDistance = 0;
    const QString typed = given.toLower();
    for (const OptionSpec& s : known) {
        const QString name = QLatin1String(s.name);
        int distance = editDistance(typed, name);
        // An abbreviation is as near as a typo.
        if (typed.size() > 3 && name.startsWith(typed))
            distance = std::min(distance, 1);
        // On equal distance the option declared first stays.
        if (best.isEmpty() || distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    // Beyond a third of the name, the nearest option is a guess rather than what was meant.
    const qsizetype words = std::max<qsizetype>(given.size() - 2, 1);
    // The two dashes do not count towards the length. Up to 8 characters allow 2 edits, 9 allow 3
    // and 12 allow 4; beyond that nothing is suggested.
    return !best.isEmpty() && bestDistance <= std::max<qsizetype>(2, words / 3) ? best : QString();
}

CommandLine CommandLine::read(const QStringList& args, std::initializer_list<OptionSpec> known,
                              const QString& command)
{
    CommandLine line;
    for (const OptionSpec& s : known)
        line.m_known << QLatin1String(s.name);
    // The first fault is the one named; help is answered whatever the line holds, so the reading
    // goes on after a fault to see whether it was asked for.
    std::optional<QorxError> fault;
    const auto refuse = [&](const QString& why) {
        if (!fault)
            fault.emplace(err::InvalidCall, command, why);
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Everything after a bare "--" is an operand, even "--help" or a declared option.
        if (a == QLatin1String("--")) {
            line.m_operands << args.mid(i + 1);
            break;
        }
        // Tested before the operand branch, which would otherwise take "-h" because it has a
        // single dash.
        if (isHelp(a)) {
            line.m_help = true;
            continue;
        }
        // A single dash does not make an option, so "-5" and "-" are operands.
        if (!a.startsWith(QLatin1String("--"))) {
            line.m_operands << a;
            continue;
        }
        // Only the first "=" separates: "--set=a=b" is option "--set" with value "a=b".
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? a : a.left(eq);
        const OptionSpec* spec = findSpec(name, known);
        if (!spec) {
            const QString nearest = nearestOption(name, known);
            refuse(QStringLiteral("unknown option %1").arg(name) +
                   (nearest.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(nearest)));
            continue;
        }
        QStringList values;
        if (eq >= 0) {
            if (spec->values != 1) {
                refuse(spec->values == 0 ? QStringLiteral("%1 takes no value").arg(name)
                                         : QStringLiteral("%1 takes its %2 values after it, not after \"=\"")
                                               .arg(name)
                                               .arg(spec->values));
                continue;
            }
            // "--name=" is accepted and gives one empty value, which differs from giving none.
            values << a.mid(eq + 1);
        } else {
            for (int v = 0; v < spec->values; ++v) {
                // Values stop at the next argument with two dashes, which the outer loop then
                // reads itself. In "--name --help" the value is missing but help is still found,
                // whereas "-h" in that place is taken as the value.
                if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--")))
                    break;
                values << args.at(++i);
            }
            if (values.size() < spec->values) {
                // i stands on the last argument consumed, so this is the one that stopped the
                // values, or an empty text at the end of the line.
                const QString next = args.value(i + 1);
                // A value of its own that begins with "--" can only be given after "=".
                const bool valueMeant = next.size() > 2 && !findSpec(next.section(QLatin1Char('='), 0, 0), known) &&
                                        !isHelp(next);
                refuse(needsValues(*spec) +
                       (valueMeant && spec->values == 1
                            ? QStringLiteral("; a value that begins with \"--\" is given as %1=VALUE").arg(name)
                            : QString()));
                continue;
            }
        }
        // Repeats are joined into one flat list: a repeatable two-value option given as "a b" and
        // then "c d" holds a, b, c, d, and the command has to group them itself.
        auto earlier = std::find_if(line.m_given.begin(), line.m_given.end(),
                                    [&](const Given& g) { return g.name == name; });
        if (earlier == line.m_given.end())
            line.m_given.push_back({name, values});
        else if (spec->repeatable)
            earlier->values << values;
        else
            refuse(QStringLiteral("%1 is given twice").arg(name));
    }
    // When help was asked for, faulty options have been left out silently, so a command should
    // check for help before using the rest.
    if (fault && !line.m_help)
        throw *fault;
    return line;
}

const CommandLine::Given* CommandLine::find(QAnyStringView option) const
{
    const QString name = option.toString();
    // Asking for an option the command does not know is the command's own fault, never the user's.
    if (!m_known.contains(name))
        throw std::logic_error("the command asks for an option it does not declare: " + name.toStdString());
    // Asking counts even when the option was not given; unread() depends on this record.
    m_asked.insert(name);
    for (const Given& g : m_given)
        if (g.name == name)
            return &g;
    return nullptr;
}

bool CommandLine::has(QAnyStringView option) const
{
    return find(option) != nullptr;
}

QString CommandLine::value(QAnyStringView option) const
{
    const Given* g = find(option);
    // An absent option and one without values both give a null string, so has() is the way to tell
    // them apart. A repeated option gives its first value.
    return g ? g->values.value(0) : QString();
}

QStringList CommandLine::values(QAnyStringView option) const
{
    const Given* g = find(option);
    return g ? g->values : QStringList();
}

QStringList CommandLine::unread() const
{
    // Meaningful only after the command has asked for all the options it uses, since has() alone
    // already counts as reading.
    QStringList names;
    for (const Given& g : m_given)
        if (!m_asked.contains(g.name))
            names << g.name;
    return names;
}

std::optional<CommandLine> readCommandLine(const QStringList& args, std::initializer_list<OptionSpec> known,
                                           const QString& command, QTextStream& err)
{
    try {
        // Only QorxError becomes a message and an empty result; other exceptions pass through to
        // the caller.
        return CommandLine::read(args, known, command);
    } catch (const QorxError& e) {
        err << command << ": " << e.description() << "\n";
        err.flush();
        return std::nullopt;
    }
}

bool isHelp(const QString& argument)
{
    return argument == QLatin1String("--help") || argument == QLatin1String("-h");
}

} // namespace qorx::host
