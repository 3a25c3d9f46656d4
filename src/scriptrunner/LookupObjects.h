#pragma once

#include "HostObject.h"
#include "LookupKeys.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace qorx::db {
class Connection;
}

namespace qorx::script {

// The lookup application of a run (LookupApplication.txt: data source, login and password on
// three lines).
struct LookupSource
{
    QString dsn;
    QString login;
    QString password;

    // Throws QorxError when the file cannot be read or lacks the data source line.
    static LookupSource read(const QString& path);
};

// ObjLF: GetValue, GetSum, GetAvg, GetMax, GetMin(table, column[, condition]) and
// GetCount(table[, condition]) read "select ... from table [where condition]" from the lookup
// application, opened read-only at the first call. Table and column must be plain names; no row
// gives Empty. The answer is read as a recordset reads the column (sourceValue): a date-time
// text of a column declared with DATE or TIME is a date, on SQLite as on PostgreSQL.
//
// The lookup application is only read, so the run reads it inside one read transaction, one
// snapshot of it from the first lookup to the end (REPEATABLE READ on PostgreSQL), and answers a
// query it already ran within that snapshot from a memo of bounded size instead of asking the
// engine again: the answer could not differ. A failed query ends the snapshot (a PostgreSQL
// transaction cannot go on after one) and empties the memo; the next lookup begins a new one.
// A lookup application that is the run's own target (the same database, by what it is, not by
// how its address is spelled: databaseIdentity) is read afresh at each lookup instead: its
// lookups see the records the run committed there.
//
// A condition "column = literal" (keyCondition) on a plain table of an SQLite lookup application
// goes to a statement prepared once with the literal bound, which the engine plans as the one with
// the literal spliced in: one statement per key, not one parse and plan. When a GetValue asks many
// keys of a table whose key compares as bytes, the table is read whole within the snapshot
// (KeyedTable, bounded in rows and bytes) and a key held by one row is answered from it; the other
// keys still go to the statement. The tables read whole take at most `memoryBound` bytes together
// (lookupMemoryBound); a table of a unique key that would take more is read up to the bound and its
// rows kept, the keys beyond them going to the statement. A bound statement that fails is not tried
// again for its table and key column: its conditions are spliced in, and the run sees the engine's
// own words for them. Once a table's keys go on to the statement beyond what could be held, an
// SQLite lookup application is read through a larger page cache and a memory map of its file
// (within the bound): the statements read the same pages again and again. Before that it keeps
// the engine's own sizes, which a table read whole, read once, does not need.
class LookupObject : public NativeObject<LookupObject>
{
public:
    LookupObject(LookupSource source, qsizetype memoryBound);
    ~LookupObject() override;
    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("Lookup"); }

    Value lookup(QLatin1StringView function, const ArgList& args);
    // The databaseIdentity of the run's target; set before the first lookup.
    void setTargetIdentity(QString identity) { m_targetIdentity = std::move(identity); }

private:
    // The text of a lookup's query: the head's statement and its condition.
    QString queryText(const QString& head, const QString& condition);

    // The statements of one head by one key column.
    struct Keyed
    {
        QString keyColumn; // as the conditions name it
        QString sql;       // "select column from table where keyColumn = ?"
        std::optional<LookupTableKind> kind;
        bool refused = false; // the bound statement failed: the conditions are spliced in
        // The table read whole, and what decides when: the keys asked of the engine within the
        // snapshot, the count at which reading it is weighed next, its rows once counted.
        std::optional<KeyedTable> table;
        bool wholeRefused = false;
        qsizetype misses = 0;
        qsizetype nextWeighing = 0;
        std::optional<qlonglong> rows;
        // The declared type of the bound statement's answer, asked once within the snapshot.
        std::optional<QString> declared;
    };
    // The statement head of a function, table and column.
    struct Head
    {
        QLatin1StringView function; // "value", "sum" ... as the members name it
        QString table, column;      // the arguments as the script gave them
        QString text;               // "select column from table"
        QString plainTable, plainColumn;
        // The declared type of the column itself, for GetMax and GetMin on SQLite (whose
        // aggregate has none of its own); found at the head's first need of it.
        std::optional<QString> columnType;
        std::vector<Keyed> keyed;
        bool readWhole = false; // whether one of them holds its table read whole
        // A condition -> its answer within the snapshot, so that a lookup asked again is answered
        // without the text of its statement.
        QHash<QString, Value> memo;
    };

    Head& headFor(QLatin1StringView function, const ArgList& args);
    Keyed* keyedFor(Head& head, const KeyCondition& key);
    // `declared`: where the declared type of the statement's answer is kept once asked.
    Value ask(Head& head, const QString& sql, const QVariantList& params = {},
              std::optional<QString>* declared = nullptr);
    Value askKeyed(Head& head, Keyed& keyed, const KeyCondition& key, const QString& sql);
    void weighReadingWhole(Head& head, Keyed& keyed);
    // Opens the lookup application and begins its snapshot, unless it is open.
    void open();
    void beginSnapshot();
    // Gives an SQLite lookup application its page cache and memory map, once per connection.
    void sizePages();
    // After a failure: the snapshot begins again and what was read in the old one is forgotten.
    void restartSnapshot();
    // Whether SQLite ended the snapshot's transaction itself (some failures roll it back).
    bool snapshotLost() const;
    void forgetAnswers();
    void forgetMemo();

    LookupSource m_source;
    qsizetype m_memoryBound;
    QString m_targetIdentity;
    bool m_snapshot = true; // whether the open source is read in one snapshot
    bool m_pagesSized = false;
    std::shared_ptr<db::Connection> m_db;
    // The heads of the lookups asked, the last one first; a head whose arguments are not texts
    // is made afresh in m_scratch each time.
    std::vector<std::unique_ptr<Head>> m_heads;
    Head m_scratch;
    qsizetype m_memoEntries = 0;  // the answers the heads' memos hold together
    qsizetype m_memoChars = 0;    // the characters of their statements and texts
    QString m_queryRoom;          // see queryText
    qsizetype m_wholeBytes = 0;   // what the tables read whole hold together
};

// The bytes the tables a run reads whole may take together: $QORX_LOOKUP_MEMORY, a whole number of
// megabytes or one with K, M or G after it (0: no table is read whole); by default an eighth of
// the machine's memory, at most 1 GB and at least 64 MB. Throws QorxError naming the setting and
// what it takes when it is set otherwise.
qsizetype lookupMemoryBound();

// objsplitdict: item(source table) = the from values of that source's split fields joined by
// ",", then "|", then the to values, as a filled-in split-information file gives them for the
// script's target tables; an unknown name gives Empty.
class SplitDictionary : public NativeObject<SplitDictionary>
{
public:
    // Reads the file; throws QorxError when it cannot be read or is not XML.
    static std::shared_ptr<SplitDictionary> read(const QString& path, const QStringList& targetTables);
    SplitDictionary() = default;

    static const std::vector<Member>& members();
    QString typeName() const override { return QStringLiteral("Dictionary"); }
    MemberId defaultMember() override { return 0; }

    Value item(const QString& sourceTable) const;

private:
    QHash<QString, QString> m_ranges; // lower-cased source table -> "from|to"
};

} // namespace qorx::script
