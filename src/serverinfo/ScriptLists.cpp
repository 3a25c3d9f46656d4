/*
 * Builds two text lists for the compile program: generated scripts with their target paths, and
 * M-script child tables grouped by base table. ScriptListWriter either resolves a list of codes or
 * walks the script folder, and both ways end in writeLine, which raises the caller's counter.
 * Nothing here resets that counter, so a caller zeroes it before a new list. The M-script lines
 * come from the database, level by level from a profile to its parents, and are gathered in memory
 * before the old file is replaced.
 */
#include "ScriptLists.h"

#include "FileSystem.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Vb.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

namespace qorx::serverinfo {
namespace {

QString separator(qint16 intOs)
{
    return intOs == 0 ? QStringLiteral("/") : QStringLiteral("\\");
}

// Inclusive comparison by character code, so case counts and callers pass lower-case bounds. Equal
// widths keep digits in order ("099" before "100"); an empty high bound admits only an empty
// value.
bool between(const QString& value, const QString& low, const QString& high)
{
    return value.compare(low) >= 0 && value.compare(high) <= 0;
}

// A code may name files only inside the script folder.
bool isSafeCode(const QString& code)
{
    const QString folder = code.left(5);
    return !code.contains(QLatin1Char('/')) && !code.contains(QLatin1Char('\\')) && !code.contains(QChar(0)) &&
           folder != QLatin1String(".") && folder != QLatin1String("..");
}

} // namespace

void ScriptListWriter::writeLine(const QString& local, const QString& target)
{
    // The sum comes first because it is the step that fails on overflow: at 32,767 the error
    // leaves before the line is written. Storing the counter last keeps it equal to the lines
    // written.
    const qint16 next = addInt16(m_counter, 1, QStringLiteral("WriteListOfScripts"));
    m_stream.writeLine(local + QLatin1Char('|') + target);
    m_counter = next;
}

void ScriptListWriter::writeList(qint16 intOs, const QString& scriptDirectory, const QString& targetDirectory,
                                 const QString& from, const QString& to, const QString& codes)
{
    if (vb::Trim(codes).isEmpty()) {
        scanFolder(intOs, scriptDirectory, targetDirectory, from, to);
        return;
    }
    const QString sep = separator(intOs);
    const QString ordinary = m_recCounting ? QStringLiteral("psmlf") : QStringLiteral("pdllf");
    const QString mscript = m_recCounting ? QStringLiteral("psmlm") : QStringLiteral("pdllm");
    // Code abcde123 is sought in folder abcde as pdllfabcde1230, then as pdllmabcde1230. Entries
    // are not trimmed, a code without a file is passed over without an error, and a repeated code
    // is listed and counted again.
    for (const QString& code : codes.split(QLatin1Char(','))) {
        if (!isSafeCode(code))
            continue;
        // Generated names are lower case; codes are looked up without regard to case.
        const QString folder = fs::findNoCase(scriptDirectory, code.left(5));
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QString local = fs::findNoCase(folder, ordinary + code + QLatin1Char('0'));
        if (local.isEmpty() || !QFileInfo(local).isFile())
            local = fs::findNoCase(folder, mscript + code + QLatin1Char('0'));
        if (local.isEmpty() || !QFileInfo(local).isFile())
            continue;
        writeLine(QDir::toNativeSeparators(local),
                  targetDirectory + sep + QFileInfo(folder).fileName() + sep + QFileInfo(local).fileName());
    }
}

// Lists this folder's files first, then calls itself for subfolders, adding the same name to the
// target path so that both trees keep one shape. The range is not applied to the start folder's
// own name.
void ScriptListWriter::scanFolder(qint16 intOs, const QString& folder, const QString& targetFolder,
                                  const QString& from, const QString& to)
{
    const QString low = from.toLower();
    const QString high = to.toLower();
    const QString prefix = m_recCounting ? QStringLiteral("psml") : QStringLiteral("pdll");
    const QString sep = separator(intOs);
    QDir dir(folder);
    if (!dir.exists())
        throw QorxError(err::PathNotFound, folder, runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + folder);
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const QString name = file.fileName();
        // Four characters of prefix, one more, eight of code and a last one make fourteen; the
        // fifth and the last are not tested.
        if (name.size() != 14 || name.left(4).toLower() != prefix)
            continue;
        const QString code = name.toLower().mid(5, 8);
        // Each part must lie in its own range; the code is not compared as a whole. From aabbb100
        // to ccddd200, bbaaa150 is left out because aaa comes before bbb, although bb and 150 fit.
        if (between(code.mid(0, 2), low.mid(0, 2), high.mid(0, 2)) &&
            between(code.mid(2, 3), low.mid(2, 3), high.mid(2, 3)) &&
            between(code.mid(5, 3), low.mid(5, 3), high.mid(5, 3)))
            writeLine(QDir::toNativeSeparators(file.filePath()), targetFolder + sep + name);
    }
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // A link to a folder further up could send the recursion round in circles.
        if (sub.isSymLink())
            continue;
        const QString name = sub.fileName();
        if (between(name.mid(0, 2), low.mid(0, 2), high.mid(0, 2)) &&
            between(name.mid(2, 3), low.mid(2, 3), high.mid(2, 3)))
            scanFolder(intOs, sub.filePath(), targetFolder + sep + name, from, to);
    }
}

namespace {

// One step on the way from a profile to its parents: vers, rele and cust select the step's own
// rows, while verf, relf and cusf are the values that find the next step's row.
struct Level
{
    qint64 mprf = 0;
    QString vers, rele, cust, verf, relf, cusf;
};

Level levelOf(db::Rows& row)
{
    Level l;
    l.mprf = row.value(QStringLiteral("mprf")).toLongLong();
    l.vers = row.value(QStringLiteral("vers")).toString();
    l.rele = row.value(QStringLiteral("rele")).toString();
    l.cust = row.value(QStringLiteral("cust")).toString();
    l.verf = row.value(QStringLiteral("verf")).toString();
    l.relf = row.value(QStringLiteral("relf")).toString();
    l.cusf = row.value(QStringLiteral("cusf")).toString();
    return l;
}

// Joins without a separator. Child names are later cut at positions 2 and 5, so the first two
// parts must be two and three characters long: ab, cde and 123 give abcde123.
QString joined(db::Rows& row, const char* a, const char* b, const char* c)
{
    return row.value(QLatin1String(a)).toString() + row.value(QLatin1String(b)).toString() +
           row.value(QLatin1String(c)).toString();
}

} // namespace

bool writeMScripts(db::Connection& c, qint64 mprf, const QString& path)
{
    std::unique_ptr<TextStream> out = TextStream::memory();
    const bool found = writeMScriptLines(c, mprf, *out);
    replaceListFile(path, *out);
    return found;
}

void replaceListFile(const QString& path, const TextStream& lines)
{
    // The compile program's lists are replaced even when marked read-only.
    if (QFileInfo::exists(path))
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    fs::writeFileReplacing(path, TextStream::toLatin1Bytes(lines.text()));
}

bool writeMScriptLines(db::Connection& c, qint64 mprf, TextStream& out)
{
    // VRC parts are stored without padding blanks; values are trimmed before binding.
    Level level;
    qint64 depth = 0;
    {
        db::Rows row = c.query(QStringLiteral("select * from zqmap100 where mprf = ?"), {mprf});
        if (!row.next())
            return false;
        level = levelOf(row);
        depth = row.value(QStringLiteral("deph")).toLongLong();
    }
    const qint64 start = level.mprf;
    // The heading logic relies on this order: with the rows of one base side by side, comparing
    // with lastBase is enough to write its Parent line once per level.
    const QString order = QStringLiteral(" order by ") +
                          QStringList{db::Dialect::orderByText(c.engine(), QStringLiteral("bpac")),
                                      db::Dialect::orderByText(c.engine(), QStringLiteral("bmod")),
                                      db::Dialect::orderByText(c.engine(), QStringLiteral("bflno")),
                                      db::Dialect::orderByText(c.engine(), QStringLiteral("cpac")),
                                      db::Dialect::orderByText(c.engine(), QStringLiteral("cmod")),
                                      db::Dialect::orderByText(c.engine(), QStringLiteral("cflno"))}
                              .join(QStringLiteral(", "));
    QSet<QString> excluded; // base tables listed at an earlier level
    // The profile itself is the first level; with deph 0 the loop does not run and the result is
    // true without lines.
    for (qint64 n = 1; n <= depth; ++n) {
        // Base tables of the level under its full VRC, then their children under version and
        // release (the children's read does not test the customer code).
        QSet<QString> bases;
        {
            db::Rows rows = c.query(QStringLiteral("select distinct bpac, bmod, bflno from zqmap170 where mprf = ? and "
                                                   "vers = ? and rele = ? and cust = ?"),
                                    {level.mprf, vb::RTrim(level.vers), vb::RTrim(level.rele), vb::RTrim(level.cust)});
            while (rows.next()) {
                const QString base = joined(rows, "bpac", "bmod", "bflno");
                if (!excluded.contains(base))
                    bases.insert(base);
            }
        }
        if (!bases.isEmpty()) {
            struct Child
            {
                QString base, child;
            };
            std::vector<Child> children;
            {
                db::Rows rows = c.query(QStringLiteral("select bpac, bmod, bflno, cpac, cmod, cflno from zqmap170 where "
                                                       "mprf = ? and vers = ? and rele = ?") + order,
                                        {level.mprf, vb::RTrim(level.vers), vb::RTrim(level.rele)});
                while (rows.next()) {
                    const QString base = joined(rows, "bpac", "bmod", "bflno");
                    // This read spans customer codes, so the base set decides which rows count:
                    // bases found only under another code, or handled at an earlier level, drop
                    // out here.
                    if (bases.contains(base))
                        children.push_back({base, joined(rows, "cpac", "cmod", "cflno")});
                }
            }
            QString lastBase;
            for (const Child& ch : children) {
                // The child's header in the profile's own line of profiles, newest profile first.
                std::optional<std::pair<qint64, QString>> header;
                {
                    db::Rows rows = c.query(
                        QStringLiteral("select mprf, stat from zqmap120 where mprf in (select pprf from zqmap101 where "
                                       "mprf = ?) and tcpac = ? and tcmod = ? and tflno = ? order by mprf desc"),
                        {start, vb::RTrim(ch.child.mid(0, 2)), vb::RTrim(ch.child.mid(2, 3)), vb::RTrim(ch.child.mid(5))});
                    if (rows.next())
                        header = std::make_pair(rows.value(0).toLongLong(), rows.value(1).toString());
                }
                // Only the newest header counts. At level 7, headers in profiles 9 and 5 yield 9
                // and the child is left out; a lone 5 passes unless its stat is X.
                if (!header || header->first > level.mprf || header->second == QLatin1String("X"))
                    continue;
                // Written with the first accepted child, so a base whose children all drop out
                // leaves no heading.
                if (ch.base != lastBase) {
                    out.writeLine(QStringLiteral("Parent:") + ch.base);
                    lastBase = ch.base;
                }
                out.writeLine(ch.child);
            }
        }
        {
            // Moves to the parent, taking the lowest mprf if several rows match. Without a match
            // level stays the same, and the next pass finds its bases in excluded and writes
            // nothing.
            db::Rows row = c.query(QStringLiteral("select * from zqmap100 where vers = ? and rele = ? and cust = ? "
                                                  "order by mprf"),
                                   {vb::Trim(level.verf), vb::Trim(level.relf), vb::Trim(level.cusf)});
            if (row.next())
                level = levelOf(row);
        }
        // Bases count as handled even if no child line came of them, so a nearer level hides the
        // same base further up.
        excluded.unite(bases);
    }
    return true;
}

} // namespace qorx::serverinfo
