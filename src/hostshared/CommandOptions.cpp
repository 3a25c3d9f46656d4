#include "CommandOptions.h"

#include "QorxError.h"

#include <QTextStream>

#include <algorithm>
#include <vector>

namespace qorx::host {

namespace {

// Edits (insert, delete, replace, swap of two neighbours) that turn a into b.
int editDistance(const QString& a, const QString& b)
{
    const qsizetype n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i)
        for (qsizetype j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

const OptionSpec* findSpec(const QString& name, std::initializer_list<OptionSpec> known)
{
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
        if (best.isEmpty() || distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    // Beyond a third of the name, the nearest option is a guess rather than what was meant.
    const qsizetype words = std::max<qsizetype>(given.size() - 2, 1);
    return !best.isEmpty() && bestDistance <= std::max<qsizetype>(2, words / 3) ? best : QString();
}

QStringList readOptions(const QStringList& args, std::initializer_list<OptionSpec> known,
                        const QString& command)
{
    QStringList read;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--")) {
            // Operands only from here on; one that looks like an option stays one for the command
            // to refuse, as no option reads it.
            for (++i; i < args.size(); ++i)
                read << args.at(i);
            break;
        }
        if (!a.startsWith(QLatin1String("--"))) {
            read << a;
            continue;
        }
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? a : a.left(eq);
        const OptionSpec* spec = findSpec(name, known);
        if (!spec) {
            const QString nearest = nearestOption(name, known);
            throw QorxError(
                err::InvalidCall, command,
                QStringLiteral("unknown option %1").arg(name) +
                    (nearest.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(nearest)));
        }
        read << name;
        if (eq >= 0) {
            if (spec->values == 0)
                throw QorxError(err::InvalidCall, command, QStringLiteral("%1 takes no value").arg(name));
            if (spec->values > 1)
                throw QorxError(err::InvalidCall, command,
                                QStringLiteral("%1 takes its %2 values after it, not after \"=\"")
                                    .arg(name)
                                    .arg(spec->values));
            read << a.mid(eq + 1);
            continue;
        }
        if (i + spec->values >= args.size())
            throw QorxError(err::InvalidCall, command, needsValues(*spec));
        for (int v = 0; v < spec->values; ++v)
            read << args.at(++i);
    }
    return read;
}

bool readOptions(QStringList& args, std::initializer_list<OptionSpec> known, const QString& command,
                 QTextStream& err)
{
    try {
        args = readOptions(args, known, command);
        return true;
    } catch (const QorxError& e) {
        err << command << ": " << e.description() << "\n";
        err.flush();
        return false;
    }
}

} // namespace qorx::host
