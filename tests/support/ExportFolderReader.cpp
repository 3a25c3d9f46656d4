#include "ExportFolderReader.h"

#include <QDir>
#include <QFile>

namespace qorx::test {

namespace format = impexp::format;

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
    auto next = [&]() -> QString { return n < log.lines.size() ? log.lines[n++] : QString(); };
    auto expect = [&](const QString& word) {
        if (next() != word && log.error.isEmpty())
            log.error = QStringLiteral("line %1 is not \"%2\"").arg(n).arg(word);
    };
    log.status = next();
    expect(format::TestFiles);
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
    auto fail = [&](const QString& what) {
        if (error && error->isEmpty())
            *error = QStringLiteral("%1 line %2: %3").arg(QDir(path).dirName()).arg(n).arg(what);
        n = lines.size();
    };
    if (!file.complete && error)
        *error = QStringLiteral("the last line has no line end");
    while (n < lines.size()) {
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
            case format::LineKind::Block: {
                if (line != tag)
                    fail(QStringLiteral("\"%1\" expected").arg(tag));
                QStringList value;
                const QString end = QString::fromLatin1(l.end);
                while (n < lines.size() && lines[n] != end)
                    value << lines[n++];
                if (n >= lines.size())
                    fail(QStringLiteral("no \"%1\"").arg(end));
                ++n;
                record.insert(QString::fromLatin1(l.column), value.join(QStringLiteral("\r\n")));
                break;
            }
            }
        }
        records << record;
    }
    return records;
}

} // namespace qorx::test
