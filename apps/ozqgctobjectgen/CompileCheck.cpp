/*
 * Checks library scripts and their side files as plain text, line by line, and answers with the
 * first problem found or with nothing. checkScript tests the two border lines, then the file name,
 * and then counts function heads and open blocks in a single pass. The side-file checks answer in
 * the same form, and no state is kept between calls. serverRelative stands apart: it turns a
 * target path into a relative one.
 */
#include "CompileCheck.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace qorx::objectgen {
namespace {

// Callers pass a line number counted from 1. The reason is filled in last, so a percent sign
// inside it, from a file name for instance, is not taken for a placeholder.
QString at(qsizetype line, const QString& reason)
{
    return QStringLiteral("line %1: %2").arg(line).arg(reason);
}

// The first word of a code line, lower-cased; comment lines ("|...") have none.
QString firstWord(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('|')))
        return {};
    // The word ends at the first character that is no letter, underscore or dot, so "if(x" gives
    // "if". A brace gives an empty word, which is why checkScript handles braces itself.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_.]+"));
    return word.match(t).captured(0).toLower();
}

const QString AsteriskLine = QStringLiteral("|") + QString(78, QLatin1Char('*'));
const QString EndBanner = QStringLiteral("|**************   End of Library   ") + QString(47, QLatin1Char('*'));

} // namespace

std::optional<QString> checkScript(const QString& fileName, const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    // A final line break leaves an empty last element after the split; without this loop the
    // banner would not be the last line.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first() != AsteriskLine)
        return at(1, QStringLiteral("the script does not begin with the asterisk line"));
    if (lines.last() != EndBanner)
        return at(lines.size(), QStringLiteral("the script does not end with the end-of-library banner"));

    const QString name = fileName.toLower();
    // The length makes the cut below fit: five characters of prefix, eight of code and one more.
    if (name.size() != 14)
        return at(1, QStringLiteral("the file name is not a library script name"));
    const QString code = name.mid(5, 8);
    const QString head = name.startsWith(QLatin1String("psml")) ? QStringLiteral("function extern run.simulate.")
                                                                : QStringLiteral("function extern create.dump.for.");
    int heads = 0;
    // Each kind of block has its own counter. This proves that every kind is balanced, not that
    // different kinds are nested properly in each other.
    struct Block
    {
        const char* open;
        const char* close;
        int depth = 0;
    };
    Block blocks[] = {{"select", "endselect"}, {"if", "endif"}, {"on case", "endcase"}, {"{", "}"}};
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i];
        // Lower case is needed because the code to compare with comes from the lower-cased file
        // name.
        const QString lower = line.trimmed().toLower();
        // Local functions may be "function extern" too; only the dump or counting head counts.
        if (lower.startsWith(QLatin1String("function extern create.dump.for.")) ||
            lower.startsWith(QLatin1String("function extern run.simulate."))) {
            if (!lower.startsWith(head + code + QLatin1Char('(')))
                return at(i + 1, QStringLiteral("the function head does not match the file name"));
            ++heads;
            continue;
        }
        QString word = firstWord(line);
        // firstWord stops at the blank, so the second word is looked up here; any number of blanks
        // between "on" and "case" will do. Another "on" matches no block.
        if (word == QLatin1String("on") && lower.mid(2).trimmed().startsWith(QLatin1String("case")))
            word = QStringLiteral("on case");
        // A brace counts only when it stands alone on its line.
        if (lower == QLatin1String("{") || lower == QLatin1String("}"))
            word = lower;
        for (Block& b : blocks) {
            // The depth is lowered only when the closing word matches. Below zero, a block closes
            // before it was opened: "endif" followed by "if" would end at 0, yet it is reported at
            // the "endif".
            if (word == QLatin1String(b.open))
                ++b.depth;
            else if (word == QLatin1String(b.close) && --b.depth < 0)
                return at(i + 1, QStringLiteral("%1 without %2").arg(QLatin1String(b.close), QLatin1String(b.open)));
        }
    }
    // A matching head only raises the counter, so a missing head and a second one both come to
    // light here, after the whole script was read.
    if (heads != 1)
        return at(lines.size(), QStringLiteral("the script has %1 function heads instead of one").arg(heads));
    for (const Block& b : blocks)
        if (b.depth != 0)
            return at(lines.size(), QStringLiteral("%1 without %2").arg(QLatin1String(b.open), QLatin1String(b.close)));
    return std::nullopt;
}

std::optional<QString> checkScriptList(const QStringList& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char('|'));
        if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
            return at(i + 1, QStringLiteral("a line must hold LOCAL|TARGET"));
        if (!QFileInfo(parts[0]).isFile())
            return at(i + 1, QStringLiteral("no script file ") + parts[0]);
    }
    return std::nullopt;
}

std::optional<QString> checkMScripts(const QStringList& lines)
{
    bool parent = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("Parent:"))) {
            // "Parent:" has 7 characters, and 7 + 8 makes 15. An empty line fails as well, as a
            // child of length 0.
            if (lines[i].size() != 15)
                return at(i + 1, QStringLiteral("a parent needs an 8-character table code"));
            parent = true;
        } else if (lines[i].size() != 8) {
            return at(i + 1, QStringLiteral("a child needs an 8-character table code"));
        } else if (!parent) {
            return at(i + 1, QStringLiteral("a child before any Parent: line"));
        }
    }
    return std::nullopt;
}

std::optional<QString> checkSplitInfo(const QStringList& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QLatin1Char(','));
        // The size is tested first because a shorter line has no third field to read.
        if (fields.size() < 3 || fields[2] != QLatin1String("2"))
            return at(i + 1, QStringLiteral("the third field must be 2"));
    }
    return std::nullopt;
}

QString serverRelative(const QString& targetPath)
{
    QString p = targetPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter())
        p.remove(1, 1); // "D:/conv" -> "D/conv"
    QStringList parts;
    for (const QString& part : p.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Any ".." gives the empty result, even in "a/../b", which would stay inside the folder.
        // Callers must treat empty as a refusal.
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace qorx::objectgen
