#pragma once

// The common shape of a lookup, "column = literal", answered without a statement the engine parses
// and plans for every key: a statement prepared once with the key bound, or the lookup table read
// whole into memory once. Both are taken only where they give the answer the statement with the
// literal spliced in gives (see LookupObject).

#include "Value.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <optional>
#include <vector>

namespace qorx::db {
class Connection;
}

namespace qorx::script {

// A name, or two joined by ".": a letter or "_" first, then letters, digits, "_", "$" and "#".
bool isPlainName(QStringView name);

// A lookup condition that compares one column with one literal by "=", as a rule builds it row
// after row ("code = '" & x & "'"): a text between apostrophes (one doubled inside it) or a whole
// number, with blanks around its pieces and nothing else. A text holding a NUL, a backslash or half
// of a surrogate pair is not taken (an engine may read those otherwise than the bound value).
// Its parts are views of the condition's text, which must outlive it.
struct KeyCondition
{
    QStringView column; // a plain name, as the condition gives it
    bool isText = false;
    QStringView text;     // the text between the apostrophes, a doubled one still doubled
    qlonglong number = 0; // the whole number
    // The key's text, an apostrophe once.
    QString keyText() const;
    // The key as a statement binds it: its text or its number.
    QVariant key() const;
};
std::optional<KeyCondition> keyCondition(QStringView condition);

// How the lookup application's table lets a key condition be answered, found once per table and
// key column. Anything else (a view, a virtual table, a name the database lacks) has neither.
struct LookupTableKind
{
    // SQLite, a plain table without a partial index: a statement with the key bound is planned as
    // the one with the literal spliced in, so it reads the same rows in the same order.
    bool bindsKey = false;
    // "=" with a text is true exactly for the rows whose key is a text of the same bytes: on SQLite
    // a key column of text affinity or none with the binary collation; on PostgreSQL a table whose
    // key column is text or varchar with a deterministic collation, the database and the session
    // in UTF-8.
    bool comparesBytes = false;
    // A unique index of the key column alone, comparing as the key does, covers every row: no text
    // is held by two rows, so a row read answers its key whatever rows were left unread.
    bool uniqueKey = false;
};
LookupTableKind lookupTableKind(db::Connection& connection, const QString& table, const QString& keyColumn);

// A lookup table read whole: "select keyColumn, column from table", each key text (its UTF-8
// bytes) with the column's value of its row, read as a recordset reads the column. Keys that are
// NULL or no text are left out: a text equals none of them. A key several rows hold has no answer
// here (which row a statement gives first is the engine's choice).
//
// A table whose keys and answers would take more than the memory allowed is read up to that
// bound when its key is unique (uniqueKey): the rows read answer their keys, and a key not among
// them is Unread, for the statement to answer. Without a unique key a part read could hide a
// second row of a key it holds, so such a table is read whole or not at all.
class KeyedTable
{
public:
    // What find gives.
    enum class Found { None, One, Several, Unread };

    // Reads the table; nullopt when its keys and answers take more than `maxBytes` and
    // `keepPart` is false. Throws QorxError as the statement does.
    static std::optional<KeyedTable> read(db::Connection& connection, const QString& table, const QString& column,
                                          const QString& keyColumn, qsizetype maxBytes, bool keepPart);

    Found find(QStringView key, Value& answer) const;
    // About what the table holds, in bytes.
    qsizetype bytes() const { return m_bytes; }
    // Whether every row of the table was read.
    bool complete() const { return m_complete; }

private:
    struct Entry
    {
        quint32 offset; // of the key's bytes in m_keys
        quint32 length;
        qint32 answer; // index into m_answers; -1 when several rows hold the key
    };
    qsizetype slotOf(QByteArrayView key) const;
    QByteArrayView keyOf(const Entry& e) const { return QByteArrayView(m_keys).sliced(e.offset, e.length); }

    QByteArray m_keys;
    std::vector<Entry> m_entries;
    std::vector<Value> m_answers;
    std::vector<quint32> m_slots; // open addressing: an entry's index + 1, 0 for a free slot
    qsizetype m_bytes = 0;
    bool m_complete = true;
};

} // namespace qorx::script
