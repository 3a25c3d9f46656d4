#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace qorx::db {
class Connection;
}

namespace qorx::impexp {

class ExportFile;

// What the host asked for.
struct ExportOptions
{
    qint16 profile = 0;
    qint16 newProfileNumber = 0;
    bool traverseParent = false;
    bool exportRevisionInformation = false;
    bool exportToSingleProfile = false;
    bool overWrite = false;
};

// The working state that every step of one export reads and extends: the folder, the texts that
// become ExportMR.log, and the error of the step that failed.
class ExportState
{
public:
    ExportState(db::Connection& connection, ExportOptions options, QString folder);
    ~ExportState();

    db::Connection& connection() const { return m_connection; }
    const ExportOptions& options() const { return m_options; }
    const QString& folder() const { return m_folder; }

    // The exported profile is under revision control ("Y" in scme).
    bool revisionControl = false;
    // Revisions travel: the host asked for them and the profile is under revision control.
    bool withRevisions() const { return m_options.exportRevisionInformation && revisionControl; }

    // Progress lines of ExportMR.log: three tabs, the text, and with log() the current date,
    // three blanks and the current time; CR LF. They wait in a temporary file, so that the log of
    // an export of many tables costs no memory; ExportMR.log gets them at the end, behind its head.
    void log(const QString& text);
    void note(const QString& text);
    // Text appended as it is (a note without line end runs on into the next line).
    void append(const QString& text);
    // Writes the progress lines so far to `file`.
    void copyProgressTo(ExportFile& file);

    // Creates a file in the export folder and lists it among the profile files (all data files
    // but the dictionaries'), in the order written.
    std::unique_ptr<ExportFile> createProfileFile(const QString& name);
    // The same for a dictionary file.
    std::unique_ptr<ExportFile> createDictionaryFile(const QString& name);
    void addApplication(const QString& code);

    // "Records in NAME : N" progress lines, one for each file created, in the order of the file
    // lists (dictionary files first).
    QString recordCounts() const;

    const QString& dictionaryFiles() const { return m_dictionaryFiles; }
    const QString& profileFiles() const { return m_profileFiles; }
    const QString& applications() const { return m_applications; }

    // The error of the step that failed; a later error replaces an earlier one.
    void setError(qint16 number, const QString& description);
    qint16 errorNumber() const { return m_errorNumber; }
    const QString& errorDescription() const { return m_errorDescription; }

    // Runs one private step of the export. A failure it does not handle itself (QorxError) sets
    // 999 and `head` + the failure's number + three blanks + its description, and the step is
    // False.
    bool step(const QString& head, const std::function<bool()>& body);

private:
    db::Connection& m_connection;
    ExportOptions m_options;
    QString m_folder;
    std::unique_ptr<QTemporaryFile> m_progress;
    QByteArray m_pending;
    QString m_dictionaryFiles;
    QString m_profileFiles;
    QString m_applications;
    std::vector<std::pair<QString, std::shared_ptr<qint64>>> m_dictionaryCounts;
    std::vector<std::pair<QString, std::shared_ptr<qint64>>> m_counts;
    qint16 m_errorNumber = 0;
    QString m_errorDescription;
};

// The current date and time as the export's log lines show them: "3/5/2026   2:07:09 PM".
QString logTime();

// Refuses (QorxError 5) an application code that cannot be part of a file or folder name
// (fs::isSafeNamePart).
void checkNamePart(const QString& code);

} // namespace qorx::impexp
