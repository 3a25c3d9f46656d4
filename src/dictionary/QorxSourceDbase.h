/*
 * Presents a SourceDatabaseImporter to Qt's property and meta-call system, so that a caller can
 * configure and run it by name. Most setters write into the importer's settings, and their getters
 * read the same fields back. The two connections and the database type differ: the text they read
 * back is kept in this class, and their setters do more than assign a field. The error properties
 * read the importer's own state, which is also where a failed open is recorded.
 */
#pragma once

#include "SourceDatabaseImporter.h"

#include <QObject>
#include <QString>

namespace qorx::dict {

// The source-database importer component ("Qorx20SourceDbase.QorxSourceDbase"). OpenConnection
// and ExtConnection take connection strings and open at once; a failed open is reported through
// ErrNumber and ErrDescription (a property cannot raise to its caller here). Passwords are
// write-only.
class QorxSourceDbase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString OpenConnection READ openConnection WRITE setOpenConnection)
    Q_PROPERTY(QString ExtConnection READ extConnection WRITE setExtConnection)
    Q_PROPERTY(bool ExternalOrLocal READ externalOrLocal WRITE setExternalOrLocal)
    Q_PROPERTY(QString LegacyType READ legacyType WRITE setLegacyType)
    Q_PROPERTY(QString PrpGetSourceDSN READ sourceDsn WRITE setSourceDsn)
    Q_PROPERTY(QString PrpGetUserName READ userName WRITE setUserName)
    Q_PROPERTY(QString PrpGetPassword READ noSecret WRITE setPassword)
    Q_PROPERTY(QString PrpApplication READ application WRITE setApplication)
    Q_PROPERTY(QString Separator READ separator WRITE setSeparator)
    Q_PROPERTY(QString FilesPath READ filesPath WRITE setFilesPath)
    Q_PROPERTY(QString DatabaseServerName READ databaseServerName WRITE setDatabaseServerName)
    Q_PROPERTY(QString DatabaseUserName READ databaseUserName WRITE setDatabaseUserName)
    Q_PROPERTY(QString DatabasePassword READ noSecret WRITE setDatabasePassword)
    Q_PROPERTY(QString DatabaseName READ databaseName WRITE setDatabaseName)
    Q_PROPERTY(QString DatabaseType READ databaseType WRITE setDatabaseType)
    Q_PROPERTY(QString ErrDescription READ errDescription)
    Q_PROPERTY(double ErrNumber READ errNumber)
public:
    explicit QorxSourceDbase(QObject* parent = nullptr);
    ~QorxSourceDbase() override;

    // Returns the redacted text, not the string that was assigned, so a value read here cannot be
    // relied on to open the same connection again.
    QString openConnection() const { return m_openShown; }
    void setOpenConnection(const QString& connectionString);
    QString extConnection() const { return m_extShown; }
    void setExtConnection(const QString& connectionString);
    bool externalOrLocal() const { return s().externalOrLocal; }
    // Unlike the connection setters, this one and the other inline setters only assign a field;
    // nothing is opened or checked at that point.
    void setExternalOrLocal(bool v) { m_importer.settings().externalOrLocal = v; }
    QString legacyType() const { return s().legacyType; }
    void setLegacyType(const QString& v) { m_importer.settings().legacyType = v; }
    QString sourceDsn() const { return s().sourceDsn; }
    void setSourceDsn(const QString& v) { m_importer.settings().sourceDsn = v; }
    QString userName() const { return s().userName; }
    void setUserName(const QString& v) { m_importer.settings().userName = v; }
    void setPassword(const QString& v) { m_importer.settings().password = v; }
    QString application() const { return s().application; }
    void setApplication(const QString& v) { m_importer.settings().application = v; }
    QString separator() const { return s().separator; }
    void setSeparator(const QString& v) { m_importer.settings().separator = v; }
    QString filesPath() const { return s().filesPath; }
    void setFilesPath(const QString& v) { m_importer.settings().filesPath = v; }
    QString databaseServerName() const { return s().databaseServerName; }
    void setDatabaseServerName(const QString& v) { m_importer.settings().databaseServerName = v; }
    QString databaseUserName() const { return s().databaseUserName; }
    void setDatabaseUserName(const QString& v) { m_importer.settings().databaseUserName = v; }
    void setDatabasePassword(const QString& v) { m_importer.settings().databasePassword = v; }
    QString databaseName() const { return s().databaseName; }
    void setDatabaseName(const QString& v) { m_importer.settings().databaseName = v; }
    QString databaseType() const { return m_databaseType; }
    // Not inline like its neighbours, because it stores the value in two places: here and, through
    // the importer's own setter, in the importer.
    void setDatabaseType(const QString& v);
    QString errDescription() const { return m_importer.errDescription(); }
    double errNumber() const { return m_importer.errNumber(); }
    // The read side of both password properties. It gives an empty string whatever was set, so a
    // stored password does not come back through them.
    QString noSecret() const { return {}; }

    // These methods and the property names above can be looked up by string at run time, so
    // renaming one breaks such callers without a compile error.
    Q_INVOKABLE QString GetTableDetails();
    Q_INVOKABLE QString GetFieldDetails(const QString& i_StrTables, bool i_BoolExtOrLoc);
    Q_INVOKABLE bool ImportTablesAndFields(const QString& i_StrTables);
    Q_INVOKABLE bool GetTablesAndFields(const QString& i_StrTables);

    // Direct access for C++ callers. Connections or a database type set this way do not update the
    // texts kept here, so the matching properties go on showing the earlier values.
    SourceDatabaseImporter& importer() { return m_importer; }

private:
    // Read-only view for the getters; the setters go through m_importer.settings() to reach the
    // writable one.
    const SourceImportSettings& s() const { return m_importer.settings(); }

    SourceDatabaseImporter m_importer;
    // What the connection and database type properties read back; all three are empty until their
    // setters run.
    QString m_openShown, m_extShown, m_databaseType;
};

} // namespace qorx::dict
