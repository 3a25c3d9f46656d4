#pragma once

#include <QString>

namespace qorx::impexp {

class ExportState;

// The writers of the dictionary files (one file per dictionary table and application), the
// global functions (Zqmap150.dat) and the conversion codes (Zqlgy115.dat). Each returns False
// after setting the export's error; nothing is undone, so the files written before stay.
//
// `applications` is a "|"-separated list of application codes, each used as written (an empty
// piece is the empty code); the error messages show it with every blank replaced by "-".
class DictionaryWriters
{
public:
    explicit DictionaryWriters(ExportState& state) : m_state(state) {}

    // zqddi100 for every application; zqddi140, zqddi150, zqddi160, zqddi200, zqddi220 and
    // zqddi230 for the applications with a target-ERP dictionary (extn 1).
    bool exportTargetTable(const QString& table, const QString& applications);
    // The tables of the legacy applications (extn 0).
    bool exportZqddi101(const QString& applications);
    // zqlgy140 and, after it, zqlgy141 of every legacy application; an application without
    // zqlgy140 rows needs zqlgy141 rows.
    bool exportZqlgy140(const QString& applications);
    bool exportZqlgy150(const QString& applications);

    bool exportFunctions();
    bool exportCodes();
    // Both, each between its two progress lines, as every export ends its data files.
    bool exportFunctionsAndCodes();

private:
    enum class Outcome { Written, NoRows, Failed };
    Outcome exportZqlgy141(const QString& code);
    bool exportLegacyTable(const QString& table, const QString& applications, const QString& noRows);

    ExportState& m_state;
};

} // namespace qorx::impexp
