/*
 * Turns export files and database rows into lists of strings that tests can compare directly.
 * Files go through readLines, then are taken apart by separator or by walking a record layout line
 * by line. recordRows and repositoryRows both give rows as wide as the table, in its column order,
 * which is the shape withoutColumns needs to cut them by index. Row lists for comparison are
 * sorted as text, so the order of records in a file or query plays no part.
 */
#include "ExportFolderReader.h"

#include "RepositorySchema.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>

namespace qorx::test {

namespace format = impexp::format;

namespace {

QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// "a\r\nb\r\n" splits into "a", "b" and an empty piece, which marks the file complete and is
// dropped; "a\r\nb" keeps both lines but is not complete. A file that cannot be opened reads like
// an empty one: no lines, and complete.
FileLines readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromLatin1(file.readAll());
    FileLines out;
    if (text.isEmpty())
        return out;
    out.lines = text.split(QStringLiteral("\r\n"));
    out.complete = out.lines.last().isEmpty();
    if (out.complete)
        out.lines.removeLast();
    return out;
}

ExportLog readExportLog(const QString& folder)
{
    ExportLog log;
    log.lines = readLines(QDir(folder).filePath(format::LogName)).lines;
    qsizetype n = 0;
    // Past the end this yields empty strings and leaves n alone, so a short log ends in an error
    // text rather than a bad index.
    auto next = [&]() -> QString { return n < log.lines.size() ? log.lines[n++] : QString(); };
    // next has already moved n on, so n is the number of the line just read, counted from 1. Only
    // the first error is kept.
    auto expect = [&](const QString& word) {
        if (next() != word && log.error.isEmpty())
            log.error = QStringLiteral("line %1 is not \"%2\"").arg(n).arg(word);
    };
    log.status = next();
    expect(format::TestFiles);
    // Without its end marker the list runs to the last line, which is not added; the check for the
    // next marker then fails and sets the error.
    for (QString line = next(); line != format::EndTestFiles && n < log.lines.size(); line = next())
        log.files << line;
    expect(format::Appls);
    for (QString line = next(); line != format::EndAppls && n < log.lines.size(); line = next())
        log.applications << line;
    const QString revisions = next();
    const QString newProfile = next();
    if (!revisions.startsWith(format::ExportRevisions) ||
        !newProfile.startsWith(format::ExportToNewProfile)) {
        if (log.error.isEmpty())
            log.error =
                QStringLiteral("no ExportRevisions and ExportToNewProfile lines after the applications");
    }
    // These are cut by length even after a failed check, so look at the error before using them.
    log.revisions = revisions.mid(QString(format::ExportRevisions).size());
    log.newProfile = newProfile.mid(QString(format::ExportToNewProfile).size());
    return log;
}

QList<QStringList> readFlatFile(const QString& path)
{
    QList<QStringList> rows;
    for (const QString& line : readLines(path).lines)
        rows << line.split(format::FieldSeparator);
    return rows;
}

QList<Record> readTaggedFile(const QString& path, const format::RecordLayout& layout, QString* error)
{
    const FileLines file = readLines(path);
    const QStringList& lines = file.lines;
    QList<Record> records;
    qsizetype n = 0;
    // Keeps the first error and moves n to the end, which stops the record loop and makes the next
    // layout line break off.
    auto fail = [&](const QString& what) {
        if (error && error->isEmpty())
            *error = QStringLiteral("%1 line %2: %3").arg(QDir(path).dirName()).arg(n).arg(what);
        n = lines.size();
    };
    // Set before any record is read, so it takes the place of errors that fail would report later.
    if (!file.complete && error)
        *error = QStringLiteral("the last line has no line end");
    while (n < lines.size()) {
        // With an empty header word the test stops before n++, so no line is used up and records
        // follow each other directly.
        if (*layout.headerWord && lines[n++] != QLatin1String(layout.headerWord)) {
            fail(QStringLiteral("no header word"));
            break;
        }
        Record record;
        for (const format::Line& l : layout.lines) {
            if (n >= lines.size()) {
                fail(QStringLiteral("the record ends early"));
                break;
            }
            const QString line = lines[n++];
            const QString tag = QString::fromLatin1(l.tag);
            switch (l.kind) {
            case format::LineKind::Tag:
            case format::LineKind::Date:
                if (!line.startsWith(tag))
                    fail(QStringLiteral("\"%1\" expected").arg(tag));
                record.insert(QString::fromLatin1(l.column), line.mid(tag.size()));
                break;
            case format::LineKind::Bare:
                record.insert(QString::fromLatin1(l.column), line);
                break;
            case format::LineKind::Constant:
                if (line != tag)
                    fail(QStringLiteral("\"%1\" expected").arg(tag));
                break;
            // A block of tag, "a", "b", end gives the value "a\r\nb". A text line equal to the end
            // word would close the block early.
            case format::LineKind::Block: {
                if (line != tag)
                    fail(QStringLiteral("\"%1\" expected").arg(tag));
                QStringList value;
                const QString end = QString::fromLatin1(l.end);
                while (n < lines.size() && lines[n] != end)
                    value << lines[n++];
                if (n >= lines.size())
                    fail(QStringLiteral("no \"%1\"").arg(end));
                // Steps over the end line. After a failure n lands one past the size, which the
                // loop tests still take as the end.
                ++n;
                record.insert(QString::fromLatin1(l.column), value.join(QStringLiteral("\r\n")));
                break;
            }
            }
        }
        // A record that failed is added too, possibly with columns missing, so the list is
        // reliable only when no error was set.
        records << record;
    }
    return records;
}

const std::map<QString, const format::RecordLayout*>& layouts()
{
    static const std::map<QString, const format::RecordLayout*> byFile = {
        {"zqmap120.dat", &format::Mo},          {"zqmap130.dat", &format::Qry},
        {"zqmap140.dat", &format::Dmp},         {"zqmap160.dat", &format::Func160},
        {"zqmap170.dat", &format::Mscripts170}, {"zqmap110.dat", &format::Scm110},
        {"zqmap125.dat", &format::Scm125},      {"zqmap135.dat", &format::Scm135},
        {"zqmap145.dat", &format::Scm145},      {"zqmap165.dat", &format::Scm165},
        {"zqmap175.dat", &format::Mscripts175}, {"zqlib100.dat", &format::Lib100},
        {"zqlib105.dat", &format::Lib105},      {"zqmap150.dat", &format::GlobalFunction},
    };
    return byFile;
}

// The rows of a table as the files carry them: every value as text, NULL as nothing.
QList<QStringList> repositoryRows(db::Connection& c, const QString& table, const QString& where,
                                  const QVariantList& params)
{
    // The result is used unchecked, so the table must be known to the schema.
    const schema::Table* t = schema::findTable(table);
    QList<QStringList> out;
    // The where text goes into the statement as it is and must bring its own keyword; empty, it
    // selects the whole table. Values belong in params.
    db::Rows rows = c.query(
        QStringLiteral("select %1 from %2 %3").arg(t->columnNames().join(", "), table, where), params);
    while (rows.next()) {
        QStringList values;
        for (int i = 0; i < rows.columnCount(); ++i)
            values << text(rows.value(i));
        out << values;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The values of records on the layout's value lines, in table column order; dates and constant
// lines are left to the golden texts.
QList<QStringList> recordRows(const QList<Record>& records, const format::RecordLayout& layout)
{
    const schema::Table* t = schema::findTable(QString::fromLatin1(layout.table));
    QList<QStringList> out;
    for (const Record& r : records) {
        QStringList values;
        for (const QString& column : t->columnNames())
            values << r.value(column, QStringLiteral("<not in file>"));
        out << values;
    }
    std::sort(out.begin(), out.end());
    return out;
}

QList<QStringList> withoutColumns(QList<QStringList> rows, const format::RecordLayout& layout)
{
    const schema::Table* t = schema::findTable(QString::fromLatin1(layout.table));
    QList<int> drop;
    for (int i = 0; i < int(t->columns.size()); ++i) {
        bool carried = false;
        // A column counts as carried when a Tag, Bare or Block line names it. Layout lines may
        // have no column, hence the null test first.
        for (const format::Line& l : layout.lines)
            if (l.column && t->columns[size_t(i)].name == QLatin1String(l.column) &&
                l.kind != format::LineKind::Date && l.kind != format::LineKind::Constant)
                carried = true;
        if (!carried)
            drop.prepend(i);
    }
    for (QStringList& row : rows) {
        for (int i : drop)
            row.removeAt(i);
        // A NULL isms reads back as "0".
        const int isms = t->columnIndex(QStringLiteral("isms"));
        if (isms >= 0) {
            // Each dropped column before isms moves it one to the left: index 5 with 1 and 4
            // dropped becomes 3. This relies on the layout carrying isms itself.
            int shifted = isms;
            for (int i : drop)
                if (i < isms)
                    --shifted;
            if (row[shifted].isEmpty())
                row[shifted] = QStringLiteral("0");
        }
    }
    // Dropping columns can change the order: ("1","b"), ("2","a") without the first column is no
    // longer sorted.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace qorx::test
