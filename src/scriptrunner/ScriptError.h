#pragma once

#include <QString>

#include <stdexcept>

namespace qorx::script {

// A place in the script text, both counted from 1; {0, 0} when not known.
struct SourcePos
{
    int line = 0;
    int column = 0;

    bool isKnown() const { return line > 0; }
};

// A run-time error of the script: what the script's Err object receives. Thrown by the failing
// node and caught only by a procedure that runs under On Error Resume Next, or by the runner.
class ScriptError : public std::runtime_error
{
public:
    ScriptError(long number, QString description, SourcePos pos, QString source = {}, bool raisedByScript = false);

    long number() const { return m_number; }
    const QString& description() const { return m_description; }
    const QString& source() const { return m_source; }
    SourcePos pos() const { return m_pos; }
    // Err.Raise of the script itself: its description is the script's own text.
    bool raisedByScript() const { return m_raisedByScript; }

private:
    long m_number;
    QString m_description;
    SourcePos m_pos;
    QString m_source;
    bool m_raisedByScript;
};

// The description of a run-time error number: the run time's standard text, the data-access
// texts the scripts meet, else the text for an error the script defined itself.
QString errorText(long number);

// Error numbers of the data-access objects.
namespace ado {
inline constexpr long NoCurrentRecord = 3021;
inline constexpr long ItemNotFound = 3265;
inline constexpr long ObjectClosed = 3704;
} // namespace ado

// A syntax or name error found before the script runs: "FILE:LINE:COL: message".
struct Diagnostic
{
    SourcePos pos;
    QString message;

    QString format(const QString& file) const;
};

} // namespace qorx::script
