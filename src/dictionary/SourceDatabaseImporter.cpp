#include "SourceDatabaseImporter.h"

#include "Clock.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "SourceCatalog.h"
#include "TextStream.h"
#include "Vb.h"
#include "db/Database.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <vector>

namespace qorx::dict {

namespace {

const QString kSource = QStringLiteral("QorxSourceDbase");
const QString kTables = QStringLiteral("zqlgy140");
const QString kColumns = QStringLiteral("zqlgy150");
const QString kPackage = QStringLiteral("zq");
const QString kModule = QStringLiteral("tbl");

[[noreturn]] void notSet(const QString& what)
{
    throw QorxError(err::ObjectNotSet, kSource, runtimeErrorText(err::ObjectNotSet) + QStringLiteral(" (") + what +
                                                    QLatin1Char(')'));
}

// The importer's rows of one legacy table; the key test the original wrote on the joined code,
// column by column.
QString whereTable()
{
    return QStringLiteral(" where appl = ? and cpac = ? and cmod = ? and flno = ?");
}

} // namespace

SourceDatabaseImporter::SourceDatabaseImporter() : m_runner(&db::runBulkCopy) {}

SourceDatabaseImporter::~SourceDatabaseImporter()
{
    removePasswordFile();
}

void SourceDatabaseImporter::setDatabaseType(const QString& type)
{
    if (type == QLatin1String("SQL SERVER"))
        m_settings.terminator.clear();
    else if (type == QLatin1String("ORACLE"))
        m_settings.terminator = QStringLiteral("|");
}

void SourceDatabaseImporter::setError(long number, const QString& description)
{
    m_errNumber = static_cast<double>(number);
    m_errDescription = description;
}

QString SourceDatabaseImporter::now()
{
    return vb::GeneralDate(Clock::now());
}

void SourceDatabaseImporter::log(const QString& line)
{
    if (m_log && m_log->isOpen())
        m_log->writeLine(QStringLiteral("\t") + line);
}

QString SourceDatabaseImporter::getTableDetails()
{
    try {
        QString list;
        if (m_settings.externalOrLocal) {
            if (!m_external)
                notSet(QStringLiteral("ExtConnection"));
            for (const CatalogTable& t : catalog::tables(*m_external)) {
                const QString entry =
                    QStringLiteral("zqtbl") + (t.schema.isEmpty() ? t.name : t.schema + QLatin1Char('.') + t.name);
                if (!list.contains(entry + QLatin1Char('!')))
                    list += entry + QStringLiteral("!@!");
            }
        } else {
            if (!m_repository)
                notSet(QStringLiteral("OpenConnection"));
            // Ordered here, by code point, the same on both engines.
            db::Rows rows = m_repository->query(
                QStringLiteral("select distinct cpac, cmod, flno from zqlgy150 where appl = ?"), {m_settings.application});
            std::vector<std::array<QString, 3>> codes;
            while (rows.next())
                codes.push_back({rows.value(0).toString(), rows.value(1).toString(), rows.value(2).toString()});
            std::sort(codes.begin(), codes.end());
            for (const auto& c : codes)
                list += c[0] + c[1] + c[2] + QStringLiteral("!@!");
        }
        return list;
    } catch (const QorxError&) {
        // As the hosts know it: the repository connection is dropped and must be set again.
        m_repository.reset();
        return QStringLiteral("!Error!");
    }
}

QString SourceDatabaseImporter::getFieldDetails(const QString& tables, bool externalOrLocal)
{
    if (externalOrLocal) {
        importTablesAndFields(tables);
        return QStringLiteral("Success");
    }
    try {
        if (tables.isEmpty())
            return {};
        if (!m_repository)
            notSet(QStringLiteral("OpenConnection"));
        const db::Engine e = m_repository->engine();
        const QString sql = QStringLiteral("select cmod, flno, flna, dtyp from zqlgy150 where appl = ? and flno = ? "
                                           "order by ") +
                            db::Dialect::orderByText(e, QStringLiteral("cpac")) + QStringLiteral(", ") +
                            db::Dialect::orderByText(e, QStringLiteral("cmod")) + QStringLiteral(", ") +
                            db::Dialect::orderByText(e, QStringLiteral("flno")) + QStringLiteral(", seqn");
        QString out, previous;
        for (const QString& name : tables.split(QLatin1Char(';'))) {
            db::Rows rows = m_repository->query(sql, {m_settings.application, name});
            while (rows.next()) {
                const QString key = kPackage + rows.value(0).toString() + rows.value(1).toString();
                if (key != previous) {
                    out += key + QStringLiteral("!@!") + QStringLiteral("* ^*^ ALL ^*^ 1 ^*^ True !@! ");
                    previous = key;
                }
                out += rows.value(2).toString() + QStringLiteral("^*^") +
                       catalog::fieldTypeCaption(rows.value(3).toString()) + QStringLiteral("!@!");
            }
        }
        return out;
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return QStringLiteral("!Error!");
    }
}

bool SourceDatabaseImporter::importTablesAndFields(const QString& tables)
{
    m_importedCodes.clear();
    m_columnCounts.clear();
    if (!createRecordSetsAndFiles()) {
        log(QStringLiteral("Unable to creat Recordsets and Files") + now());
        removePasswordFile();
        return false;
    }
    log(QStringLiteral("'Importing Tables and Fields' started at ") + now());
    if (!getTablesAndFields(tables)) {
        log(QStringLiteral("Errors:'Importing Tables and Fields' ended with errors") + now());
        removePasswordFile();
        return false;
    }
    log(QStringLiteral("'Importing Tables and Fields' ended at ") + now());
    log(QStringLiteral("'Upload of Tables And Fields' started at ") + now());
    const bool ok = closeAndUploadFiles();
    if (ok)
        log(QStringLiteral("'Upload of Tables And Fields' ended at ") + now());
    else
        log(QStringLiteral("Errors:'Upload of Tables And Fields' ended with errors ") + now());
    // The table lines carry the source's password; they never stay behind after the load.
    removePasswordFile();
    return ok;
}

bool SourceDatabaseImporter::createRecordSetsAndFiles()
{
    m_log.reset();
    try {
        QString& path = m_settings.filesPath;
        if (path.isEmpty() || !fs::folderExists(path))
            throw QorxError(1, kSource, QStringLiteral("Path ") + path + QStringLiteral(" does not exists."));
        path = paths::join(path, QStringLiteral("Applications"));
        if (!fs::folderExists(path))
            fs::createFolder(path);
        const QString applications = path;
        // The application code names a folder that is deleted with everything in it: it must be one
        // plain folder name inside "Applications".
        const QString& app = m_settings.application;
        if (vb::Trim(app).isEmpty() || app.contains(QLatin1Char('/')) || app.contains(QLatin1Char('\\')) ||
            app.contains(QStringLiteral("..")))
            throw QorxError(err::InvalidCall, kSource,
                            QStringLiteral("The application code '") + app +
                                QStringLiteral("' cannot name an application folder"));
        path = paths::join(path, app);
        m_applicationFolder = path;
        if (fs::folderExists(path))
            fs::deleteTree(path, applications);
        fs::createFolder(path);

        m_log = TextStream::open(paths::join(path, QStringLiteral("LogFile.txt")), TextStream::Mode::Write);
        const QString tablesFile = db::bulkLoadFilePath(path, kTables);
        m_tables = TextStream::open(tablesFile, TextStream::Mode::Write);
        QFile::setPermissions(tablesFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_columns = TextStream::open(db::bulkLoadFilePath(path, kColumns), TextStream::Mode::Write);
        if (!m_repository)
            notSet(QStringLiteral("OpenConnection"));
        return true;
    } catch (const QorxError& e) {
        log(QStringLiteral("Errors: In CreateRecordSetsANDFiles .") + QStringLiteral("No/Description") +
            QString::number(e.number()) + QLatin1Char('/') + e.description());
        setError(e.number(), e.description());
        return false;
    }
}

bool SourceDatabaseImporter::getTablesAndFields(const QString& tables)
{
    if (tables.isEmpty())
        return false;
    try {
        if (!m_tables || !m_columns || !m_tables->isOpen() || !m_columns->isOpen())
            notSet(QStringLiteral("bulk-load files"));
        if (!m_external)
            notSet(QStringLiteral("ExtConnection"));
        const SourceImportSettings& s = m_settings;
        for (const QString& item : tables.split(QLatin1Char(';'))) {
            QString schema, name;
            catalog::splitItem(item, schema, name);
            const std::vector<CatalogColumn> columns = catalog::columns(*m_external, schema, name);
            if (columns.empty())
                throw QorxError(db::DatabaseError, kSource,
                                QStringLiteral("The table ") + item + QStringLiteral(" was not found in the source database"));
            const QString code = catalog::tableCodePart(item, s.legacyType);
            m_tables->writeLine(db::bulkLoadLine({s.application, kPackage, kModule, code, code, s.sourceDsn, s.userName,
                                              s.password},
                                             s.separator, true, s.terminator));
            int seqn = 1;
            for (const CatalogColumn& c : columns) {
                m_columns->writeLine(db::bulkLoadLine(
                    {s.application, kPackage, kModule, code, QString::number(seqn++), c.name, c.name,
                     catalog::importColumnTypeLetter(c.dataType), QStringLiteral("0"), QStringLiteral("0"),
                     c.maxLength.isValid() ? QString::number(c.maxLength.toLongLong()) : QString()},
                    s.separator, false, s.terminator));
            }
            m_importedCodes << code;
            m_columnCounts << static_cast<qint64>(columns.size());
        }
        return true;
    } catch (const QorxError& e) {
        setError(e.number(), e.description());
        return false;
    }
}

bool SourceDatabaseImporter::closeAndUploadFiles()
{
    try {
        if (!m_tables || !m_columns)
            notSet(QStringLiteral("bulk-load files"));
        m_tables->close();
        m_columns->close();
        uploadOrRestore();
        return true;
    } catch (const QorxError& e) {
        log(QStringLiteral("Errors: In CloseANDUploadFiles . No/Description") + QString::number(e.number()) +
            QLatin1Char('/') + e.description());
        setError(e.number(), e.description());
        return false;
    }
}

void SourceDatabaseImporter::uploadOrRestore()
{
    if (!m_repository)
        notSet(QStringLiteral("OpenConnection"));
    db::Connection& conn = *m_repository;
    const SourceImportSettings& s = m_settings;
    const QString park = QStringLiteral("~") + s.application;
    QStringList codes = m_importedCodes;
    codes.removeDuplicates();
    const QStringList repositoryTables{kTables, kColumns};

    // Earlier imports of these tables wait under the parking code until the new rows are in.
    {
        db::WriteTransaction tx(conn);
        for (const QString& code : codes)
            for (const QString& t : repositoryTables) {
                conn.exec(QStringLiteral("delete from ") + t + whereTable(), {park, kPackage, kModule, code});
                conn.exec(QStringLiteral("update ") + t + QStringLiteral(" set appl = ?") + whereTable(),
                          {park, s.application, kPackage, kModule, code});
            }
        tx.commit();
    }

    // From here on the tables' rows are in flux: whatever fails, what arrived goes and the parked
    // rows come back.
    const auto putBack = [&] {
        db::WriteTransaction tx(conn);
        for (const QString& code : codes)
            for (const QString& t : repositoryTables) {
                conn.exec(QStringLiteral("delete from ") + t + whereTable(), {s.application, kPackage, kModule, code});
                conn.exec(QStringLiteral("update ") + t + QStringLiteral(" set appl = ?") + whereTable(),
                          {s.application, park, kPackage, kModule, code});
            }
        tx.commit();
    };

    QString failedTable, failedCode, why;
    try {
        const db::BcpTarget target{s.databaseName, s.databaseServerName, s.databaseUserName, s.databasePassword,
                                   s.separator, s.terminator};
        for (const QString& t : repositoryTables) {
            const db::BcpOutcome outcome = m_runner(target, t, m_applicationFolder, {});
            if (!outcome.ok) {
                failedTable = t;
                why = outcome.message;
                break;
            }
        }
        if (failedTable.isEmpty()) {
            for (const QString& code : codes) {
                qint64 tableLines = 0, columnLines = 0;
                for (int i = 0; i < m_importedCodes.size(); ++i)
                    if (m_importedCodes[i] == code) {
                        ++tableLines;
                        columnLines += m_columnCounts[i];
                    }
                const qint64 expected[2] = {tableLines, columnLines};
                for (int k = 0; k < 2 && failedTable.isEmpty(); ++k) {
                    const qint64 arrived =
                        conn.scalar(QStringLiteral("select count(*) from ") + repositoryTables[k] + whereTable(),
                                    {s.application, kPackage, kModule, code})
                            .toLongLong();
                    if (arrived != expected[k]) {
                        failedTable = repositoryTables[k];
                        failedCode = code;
                    }
                }
                if (!failedTable.isEmpty())
                    break;
            }
        }
        if (failedTable.isEmpty()) {
            db::WriteTransaction tx(conn);
            for (const QString& code : codes)
                for (const QString& t : repositoryTables)
                    conn.exec(QStringLiteral("delete from ") + t + whereTable(), {park, kPackage, kModule, code});
            tx.commit();
            return;
        }
    } catch (const QorxError&) {
        putBack();
        throw;
    }
    putBack();

    QString description = QStringLiteral("UnSpecified Error LGY") + failedTable.mid(5) + QStringLiteral(" -- ") +
                          (failedCode.isEmpty() ? QStringLiteral("Tables Not Loaded")
                                                : QStringLiteral("Table zqtbl") + failedCode + QStringLiteral(" Not Loaded"));
    if (!why.isEmpty())
        description += QStringLiteral("\r\n") + why;
    throw QorxError(999, kSource, description);
}

void SourceDatabaseImporter::removePasswordFile()
{
    if (m_tables)
        m_tables->close();
    if (!m_applicationFolder.isEmpty())
        QFile::remove(db::bulkLoadFilePath(m_applicationFolder, kTables));
}

} // namespace qorx::dict
