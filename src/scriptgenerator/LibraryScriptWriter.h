#pragma once

#include "ScriptGenTypes.h"

#include <QDateTime>

namespace qorx::scriptgen {

// Writes the target-ERP library script of one conversion object: header, declarations, the
// exported function with its usage block, data and error files, the generated code and the
// local functions.
class LibraryScriptWriter
{
public:
    explicit LibraryScriptWriter(GeneratorState& state) : m_state(state) {}

    // The whole script text for the collected state, as of the given time.
    QString scriptText(const QString& preconditionCode, const QString& functionCode, const QDateTime& now);
    // Writes the file; ok is true when it was written and closed.
    void WriteLibraryScript(const QString& preconditionCode, const QString& functionCode, bool& ok);
    // The file name (without folder) of the script of the current document.
    QString scriptFileName() const;

private:
    struct Blocks
    {
        QString declarations;
        QString open;
        QString close;
    };
    Blocks buildBlocks();
    QString header(const QDateTime& now) const;
    QString functionHead() const;
    QString functionEnd() const;

    GeneratorState& m_state;
};

} // namespace qorx::scriptgen
