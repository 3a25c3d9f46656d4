/*
 * Prepares test data: runs the statements of a sample SQL file on a connection, and copies a
 * folder tree file by file.
 */
#include "SampleFiles.h"

#include "TextStream.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace qorx::test {

void execSampleFile(db::Connection& c, const QString& path)
{
    QString text = readLatin1File(path);
    if (c.engine() == db::Engine::PostgreSQL)
        text.replace(QStringLiteral("char(13, 10)"), QStringLiteral("chr(13) || chr(10)"))
            .replace(QStringLiteral("char(9)"), QStringLiteral("chr(9)"));
    // Comment lines go before the text is split, so a semicolon within one cannot cut a statement
    // in two.
    QStringList lines;
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (!l.trimmed().startsWith(QLatin1String("--")))
            lines << l;
    for (const QString& statement : lines.join(QLatin1Char('\n')).split(QLatin1Char(';')))
        if (!statement.trimmed().isEmpty())
            c.exec(statement.trimmed());
}

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // With from "/a" and to "/b", "/a/x/y.txt" lands at "/b/x/y.txt".
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy does not overwrite, so a file already there stays.
        QFile::copy(file, target);
    }
}

} // namespace qorx::test
