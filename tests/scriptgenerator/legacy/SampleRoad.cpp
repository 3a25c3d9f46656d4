#include "SampleRoad.h"

#include "TextStream.h"

#include <QDirIterator>
#include <QFileInfo>

namespace qorx::scriptgen::legacy::test {

QString samplesFolder()
{
    return QStringLiteral(QORX_SAMPLES_DIR);
}

void execFile(qorx::db::Connection& c, const QString& path)
{
    for (QString statement : qorx::readLatin1File(path).split(QLatin1Char(';'))) {
        QStringList lines;
        for (const QString& l : statement.split(QLatin1Char('\n')))
            if (!l.trimmed().startsWith(QLatin1String("--")))
                lines << l;
        statement = lines.join(QLatin1Char('\n')).trimmed();
        if (!statement.isEmpty())
            c.exec(statement);
    }
}

void copyFolder(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(file));
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(file, target);
    }
}

QStringList dataLines(const QString& path)
{
    return qorx::readLatin1File(path).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void SampleRoad::SetUp()
{
    ASSERT_EQ(runQorx({"init", "--repo", repo}).rc, 0);
    copyFolder(samplesFolder() + QStringLiteral("/dictionary/erp6"), temp.file(QStringLiteral("erp6")));
    const HostRun dictionary =
        runQorx({"load-dictionary", "--repo", repo, "--application", "ERP6", "--folder",
                 temp.file(QStringLiteral("erp6")), "--description", "Sample ERP 6"});
    ASSERT_EQ(dictionary.rc, 0) << dictionary.err.toStdString();
    execFile(*qorx::db::Connection::open(source, qorx::db::OpenMode::CreateIfMissing),
             samplesFolder() + QStringLiteral("/legacy/source.sql"));
    const HostRun imported = runQorx({"import-source", "--repo", repo, "--application", "LEGACY", "--source",
                                      source, "--all", "--files", temp.path()});
    ASSERT_EQ(imported.rc, 0) << imported.err.toStdString();
    execFile(*qorx::db::Connection::open(repo), samplesFolder() + QStringLiteral("/legacyxml/demo.sql"));
    QDir().mkpath(xml);
    // The flat file lies beside the documents and their Schema.ini, where the runner looks.
    QFile::copy(samplesFolder() + QStringLiteral("/legacy/item_prices.csv"),
                QDir(xml).filePath(QStringLiteral("item_prices.csv")));
}

} // namespace qorx::scriptgen::legacy::test
