#pragma once

#include "ScriptError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace qorx::script {

// What a run is told. Empty texts take the defaults of ScriptRunner::run.
struct RunOptions
{
    QString script;
    QString dataFolder;  // flat files and their Schema.ini
    QString outFolder;   // data files, and the log and bad file unless named
    QString logFile;     // appended
    QString badFile;     // created empty
    QString target;      // connection of the target database (Obj<table>Tarvo)
    QString lookupFile;  // LookupApplication.txt (ObjLF)
    QString splitFile;   // a filled-in splitinfo.xml (objsplitdict)
    QString cancelFile;  // the run stops at its next cancel check when this file exists
    int targetDb = 0;    // ObjCnv.TargetDb
    QString entry;       // the Sub to call; the first Sub of the text when empty
    bool checkOnly = false;
    // Told how many records the run has read from its recordsets and written (data-file lines
    // and records the target took): at the first, then at most a few times a second, and at the
    // end.
    std::function<void(qint64 read, qint64 written)> progress;
};

struct RunReport
{
    enum class Outcome {
        Completed, // Objerr.ErrorMessage is empty and no record was rejected (or, with checkOnly,
                   // the script is sound)
        Rejected,  // the script left no error message, but records were rejected
        Failed,    // the script left an error message, or could not run
        Refused    // bad input: nothing was touched
    };
    Outcome outcome = Outcome::Refused;
    // Why the run was refused: every syntax error "FILE:LINE:COL: message", or the bad option.
    QStringList refusals;
    // Objerr.ErrorMessage at the end, or why the run could not go on.
    QString errorMessage;

    struct DataFile
    {
        QString path;
        qint64 lines = 0;
    };
    struct TargetTable
    {
        QString table;
        qint64 added = 0;
        qint64 rejected = 0;
    };
    std::vector<DataFile> dataFiles;
    std::vector<TargetTable> targetTables;
    QString lastRejection; // the target's reason for the last record it refused
    QString logFile;
    QString badFile;
    qint64 badLines = 0;
    // Records the run did not convert: the more of the target's refusals and the bad file's lines
    // (a refused record is counted by the target and written to the bad file by the script).
    qint64 rejectedRecords = 0;
    QString cancelFile;
};

// Runs one generated legacy conversion script headless: the whole text is parsed first; then the
// script-level statements run, strCancelFileName is set to the cancel file, and the entry Sub is
// called. An error that leaves the entry Sub is put into Err and the script's HandleErrors is
// called; Objerr.ErrorMessage then decides the outcome. The run's objects are ObjLog, ObjBadFile,
// Objerr, ObjCnv (the registry's "Qorx20Convdll.ClsConvdll"), ObjHash, ObjLF, objsplitdict and,
// per table t of the script's first line "'TargetTables:...", Obj<t>DatFile and Obj<t>Tarvo (t
// with "." as "_").
RunReport runScript(const RunOptions& options);

// What `runScript` with checkOnly would refuse a script's text for: its syntax errors, or when
// there are none the errors of its names; empty for a sound script.
std::vector<Diagnostic> checkScriptText(const QString& text);

} // namespace qorx::script
