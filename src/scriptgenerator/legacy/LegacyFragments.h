#pragma once

#include "LegacyState.h"

#include <array>
#include <vector>

// Fixed pieces of a legacy conversion script: the error-check block, the subs HandleErrors and
// CheckAndCommit, the functions CheckForCancel and LogError, the commit call, the closing of a
// record loop, the conversion call of a field value and the object prefix of named functions.
namespace qorx::scriptgen::legacy {

// Error_check_code: the block that leaves the procedure of kind `kind` (" Sub " or
// " Function ") on a pending error, at the current nesting level.
QString errorCheckCode(const LegacyState& s, const QString& kind);
// HandleErrors_code: indented one level below the current one; closes the connections and
// releases the recordsets the script opened.
QString handleErrorsCode(const LegacyState& s);
QString CodeToCommitRecords(qint16 records);
// The sub CheckAndCommit over TargetTableList; rebuilds the record-counter declarations.
QString CheckAndCommit(LegacyState& s);
QString LogErrorFunction();
// RecordColumnValue: a value of a record, refused (error 999 naming the column) when it holds the
// column separator, which would shift every later column of its line.
QString RecordColumnValueFunction();
QString CheckForCancel();

// The error block after a record loop or a dump under DIRECTTARVO ("If ERR then " or
// "If Err then " as the caller writes it).
QString recordErrorBlock(const QString& indent, const QString& ifLine);

// Closes a loop that the recordset code opened (three levels above the statement's level):
// ".MoveNext", "Loop", under DIRECTTARVO the commit call of a migrate loop and the error block,
// "End If", ".Close", "End With" and the release of VarRs_<loop>.
enum class LoopKind {
    Migrate,      // the rows of a source table: "If ERR then " and the commit call
    Select,       // a select statement of rule text: "If ERR then "
    KeywordSelect // a select block met among keywords: "If Err then "
};
QString closeLoop(LegacyState& s, const QString& loop, LoopKind kind);

// ConvertToTargetType (Construct_conversion_call): the value wrapped in the ObjCnv call that the
// field's type and the driver need. A field that the INFO section lacks sets ErrorMessage,
// logs it and gives false (result untouched).
bool ConvertToTargetType(LegacyState& s, const QString& table, const QString& field, const QString& value,
                         QString& result);
// The same with the table's target fields already found (GeneratorState::tableFields of the
// table in upper case), as a dump converts every field of one table.
bool ConvertToTargetType(LegacyState& s, const QString& table, const FieldIndex& fields,
                         const QString& field, const QString& value, QString& result);

// AddFunctions: every call of a listed name (any letter case, whole names only, not after "."
// and not inside a literal or a comment) gets the object name in front, the name spelled as
// the list spells it.
QString AddFunctions(const QString& script, const QString& functionList, const QString& objectName);
// AddFunctions for several lists and their objects in one pass over the script.
QString addObjectPrefixes(const QString& script, const QList<std::pair<QString, QString>>& listsAndObjects);

// The lists of addObjectPrefixes read once, for a run that prefixes every script with the same
// lists.
class ObjectPrefixes
{
public:
    explicit ObjectPrefixes(const QList<std::pair<QString, QString>>& listsAndObjects);
    QString apply(const QString& script) const;

private:
    struct ListedName
    {
        QString lower;       // the name in lower case
        QString replacement; // the object, ".", the name as the list spells it
    };
    const ListedName* listedName(QStringView word) const;

    std::vector<ListedName> m_names;
    std::vector<qsizetype> m_lengths; // most words of a script are no listed name by their length alone
    // The ASCII characters that may start something to look at: a quote, an apostrophe, the first
    // letter of a listed name in either case.
    std::array<bool, 0x80> m_stops{};
};

} // namespace qorx::scriptgen::legacy
