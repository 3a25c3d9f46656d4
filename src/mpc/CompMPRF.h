#pragma once

#include "ProfileComparison.h"

#include <QObject>
#include <QString>

namespace qorx::mpc {

// The profile comparison driver component ("Qorx20MPCSummary.CompMPRF"): set the properties, call
// DoCompare, read the results. The numbers are 16-bit: a value that does not fit fails DoCompare
// with 6 before anything is read. ConnectionString is write-only (it may hold a password).
// After a False DoCompare with untouched error properties, the failed pre-condition is in the
// calling thread's current-error record (qorx::CurrentError).
class CompMPRF : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int RunNumber READ runNumberSet WRITE setRunNumber)
    Q_PROPERTY(int SourceMigrationProfile READ sourceMigrationProfile WRITE setSourceMigrationProfile)
    Q_PROPERTY(int TargetMigrationProfile READ targetMigrationProfile WRITE setTargetMigrationProfile)
    Q_PROPERTY(QString ConnectionString READ noSecret WRITE setConnectionString)
    Q_PROPERTY(QString Separator READ separator WRITE setSeparator)
    Q_PROPERTY(QString FilesPath READ filesPath WRITE setFilesPath)
    Q_PROPERTY(QString OverWrite READ overWrite WRITE setOverWrite)
    Q_PROPERTY(short GetSourceDDCRun READ getSourceDDCRun)
    Q_PROPERTY(short GetTargetDDCRun READ getTargetDDCRun)
    Q_PROPERTY(QString GetStandardSourceApplication READ getStandardSourceApplication)
    Q_PROPERTY(QString GetStandardTargetApplication READ getStandardTargetApplication)
    Q_PROPERTY(QString GetCustomizedSourceApplication READ getCustomizedSourceApplication)
    Q_PROPERTY(QString GetCustomizedTargetApplication READ getCustomizedTargetApplication)
    Q_PROPERTY(short GetErrorNumber READ getErrorNumber)
    Q_PROPERTY(QString GetErrorDescription READ getErrorDescription)
    Q_PROPERTY(short GetRunNumber READ getRunNumber)
public:
    explicit CompMPRF(QObject* parent = nullptr);
    ~CompMPRF() override;

    int runNumberSet() const { return s().runNumber; }
    void setRunNumber(int v) { m_comparison.settings().runNumber = v; }
    int sourceMigrationProfile() const { return s().sourceProfile; }
    void setSourceMigrationProfile(int v) { m_comparison.settings().sourceProfile = v; }
    int targetMigrationProfile() const { return s().targetProfile; }
    void setTargetMigrationProfile(int v) { m_comparison.settings().targetProfile = v; }
    QString noSecret() const { return {}; }
    void setConnectionString(const QString& v) { m_comparison.settings().connectionString = v; }
    QString separator() const { return s().separator; }
    void setSeparator(const QString& v) { m_comparison.settings().separator = v; }
    // After DoCompare made the run folder, the run folder.
    QString filesPath() const { return s().filesPath; }
    void setFilesPath(const QString& v) { m_comparison.settings().filesPath = v; }
    QString overWrite() const { return s().overWrite; }
    void setOverWrite(const QString& v) { m_comparison.settings().overWrite = v; }

    short getSourceDDCRun() const { return m_comparison.sourceDdcRun(); }
    short getTargetDDCRun() const { return m_comparison.targetDdcRun(); }
    QString getStandardSourceApplication() const { return m_comparison.standardSourceApplication(); }
    QString getStandardTargetApplication() const { return m_comparison.standardTargetApplication(); }
    QString getCustomizedSourceApplication() const { return m_comparison.customizedSourceApplication(); }
    QString getCustomizedTargetApplication() const { return m_comparison.customizedTargetApplication(); }
    // -1 when the number does not fit in 16 bits (database errors); the logs carry it in full.
    short getErrorNumber() const;
    QString getErrorDescription() const { return m_comparison.errorDescription(); }
    short getRunNumber() const { return m_comparison.runNumber(); }

    Q_INVOKABLE bool DoCompare();

    // For hosts and tests in C++: the plain driver (exact run numbers, bulk-copy runner).
    ProfileComparison& comparison() { return m_comparison; }

private:
    const ComparisonSettings& s() const { return m_comparison.settings(); }
    ProfileComparison m_comparison;
};

} // namespace qorx::mpc
