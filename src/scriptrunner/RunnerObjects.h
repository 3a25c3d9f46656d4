#pragma once

#include "HostObject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qorx {
class ProgressMeter;
class TextStream;
}

namespace qorx::script {

// "Scripting.FileSystemObject": FileExists(path).
class FileSystemObject : public NativeObject<FileSystemObject>
{
public:
    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("FileSystemObject"); }
};

// The columns of the records of a data file as the script's column checks name them: the
// separator between them and the fields ("table.field") in record order, and for each field
// whether its value is always a DB2 conversion's frame; empty when the script names none.
struct RecordColumns
{
    QString separator;
    QStringList fields;
    QList<bool> db2Frames;
};

// A text file the script writes line by line (ObjLog, ObjBadFile, Obj<table>DatFile):
// WriteLine(text), Close. Latin-1, every line ended by CR LF. The file is opened when the
// writer is made, or at the first line. A log is handed to the system line by line, so that a
// run that dies keeps the lines it wrote; data files are written in blocks.
class LineWriter : public NativeObject<LineWriter>
{
public:
    enum class Open { Append, Create, CreateAtFirstLine };
    enum class Flush { InBlocks, EachLine };
    LineWriter(QString path, Open mode, Flush flush = Flush::InBlocks);
    ~LineWriter() override;

    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("TextStream"); }

    // Makes this a data file, which holds one record per line in Latin-1: a record holding a CR
    // or LF would be read back as two, and one holding a character beyond Latin-1 would lose it,
    // so either is refused (error 5, naming the field where `columns` knows it, the record and
    // the value) and nothing of it is written. Only the frame of a field that `columns` knows to
    // be a DB2 conversion's may hold a CR or LF: the loader reads the framed character as the
    // byte it is.
    void holdRecords(RecordColumns columns);

    void writeLine(const QString& text);
    // Throws QorxError 57 when the file did not take every line written.
    void close();
    const QString& path() const { return m_path; }
    qint64 lines() const { return m_lines; }
    bool created() const { return m_stream != nullptr || m_closed; }
    // Counts the lines written.
    void setMeter(ProgressMeter* meter) { m_meter = meter; }

private:
    void ensureOpen();

    QString m_path;
    Open m_mode;
    Flush m_flush;
    std::unique_ptr<TextStream> m_stream;
    qint64 m_lines = 0;
    bool m_closed = false;
    ProgressMeter* m_meter = nullptr;
    std::optional<RecordColumns> m_records;
    QString m_fileName; // of m_path, which a refused record's message names
};

// Objerr: the error text the script leaves for the runner (ErrorMessage).
class ErrorHolder : public NativeObject<ErrorHolder>
{
public:
    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("ErrorHolder"); }
    const QString& errorMessage() const { return m_message; }
    void setErrorMessage(const QString& text) { m_message = text; }

private:
    QString m_message;
};

} // namespace qorx::script
