/*
 * Decides how a lookup of the form "column = literal" can be answered, and answers it from memory
 * where a table was read whole. A condition's text is split into column and literal by
 * keyCondition, which gives nothing for another shape. The database's catalog then tells
 * lookupTableKind whether a key may be bound and whether "=" on that column equals a comparison of
 * bytes. KeyedTable rests on that second finding: read packs the rows into flat arrays behind a
 * hash of the key bytes, and find encodes a key to UTF-8 and probes the same hash.
 */
#include "LookupKeys.h"

#include "AdoObjects.h"
#include "db/Database.h"

#include <QHashFunctions>
#include <QVarLengthArray>

#include <limits>

#include <sqlite3.h>

namespace qorx::script {

namespace {

// A fixed set of ASCII blanks, not QChar::isSpace: a no-break space, for example, is no blank
// here, so a condition holding one outside its text is refused by keyCondition.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\f');
}

bool nameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           c == QLatin1Char('_');
}

bool nameInside(QChar c)
{
    return nameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('$') ||
           c == QLatin1Char('#');
}

// SQLite's affinity of a declared column type, in the order its rules are tried.
enum class Affinity { Integer, Text, None, Real, Numeric };

Affinity affinityOf(const QString& declared)
{
    const QString type = declared.toUpper();
    // The order decides for a type that holds several of these words: "FLOATING POINT" contains
    // "INT" in "POINT", so it is Integer although "FLOA" would make it Real further down.
    if (type.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return Affinity::None;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

// On PostgreSQL the key is always written in (a prepared statement may be planned once for all
// keys). A table (plain or partitioned, found as the statement finds it) whose key column is text or
// varchar with a deterministic collation, in a database and session that both speak UTF-8, compares
// a text literal with it byte for byte, as the table read whole does.
LookupTableKind postgresTableKind(db::Connection& connection, const QString& table, const QString& keyColumn)
{
    LookupTableKind kind;
    // For an engine other than PostgreSQL the kind keeps its defaults, all false, so the caller
    // learns of no shortcut.
    if (connection.engine() != db::Engine::PostgreSQL)
        return kind;
    // A plain name is unquoted in the statement: PostgreSQL folds its letters to lower case.
    const QString field = keyColumn.section(QLatin1Char('.'), -1).toLower();
    // One row comes back when the table and the column exist, none otherwise, since to_regclass
    // gives NULL for an unknown name. The second value asks for an index that proves uniqueness
    // over the whole table: a predicate would leave rows uncovered, an expression or a second
    // column would let two rows share a key, and another collation could compare otherwise than
    // the key does.
    db::Rows rows = connection.query(
        QStringLiteral("select c.relkind in ('r', 'p') and a.atttypid in ('text'::regtype, 'varchar'::regtype) "
                       "and coalesce((select l.collisdeterministic from pg_collation l where l.oid = a.attcollation), "
                       "true) and getdatabaseencoding() = 'UTF8' and pg_client_encoding() = 'UTF8' "
                       ", exists (select 1 from pg_index i where i.indrelid = c.oid and i.indisunique and "
                       "i.indisvalid and i.indpred is null and i.indexprs is null and i.indnatts = 1 and "
                       "i.indkey[0] = a.attnum and i.indcollation[0] = a.attcollation) "
                       "from pg_class c join pg_attribute a on a.attrelid = c.oid "
                       "where c.oid = to_regclass(?) and a.attname = ? and a.attnum > 0 and not a.attisdropped"),
        {table, field});
    if (rows.next()) {
        kind.comparesBytes = rows.value(0).toBool();
        // Uniqueness is of use only where equality is equality of bytes, so it is never set alone.
        kind.uniqueKey = kind.comparesBytes && rows.value(1).toBool();
    }
    while (rows.next()) {
    }
    return kind;
}

// Whether an SQLite index has one key column, `field`, compared with the binary collation. The
// index's name comes from the database, so it goes into the pragma quoted.
bool uniqueIndexOf(db::Connection& connection, const QString& schema, const QString& index, const QString& field)
{
    QString quoted = index;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    db::Rows columns = connection.query(QStringLiteral("pragma \"%1\".index_xinfo(\"%2\")").arg(schema, quoted));
    // seqno, cid, name, desc, coll, key
    int keys = 0;
    bool ours = false;
    while (columns.next()) {
        // index_xinfo also lists columns the index merely carries, such as the rowid, with 0 in
        // "key". They do not count towards uniqueness and are passed over.
        if (columns.text(5) != QLatin1String("1"))
            continue;
        ++keys;
        // Holds the verdict on the last key column seen; it is the verdict on the index only
        // because the return asks for exactly one key column.
        ours = columns.text(2).compare(field, Qt::CaseInsensitive) == 0 &&
               columns.text(4).compare(QLatin1String("BINARY"), Qt::CaseInsensitive) == 0;
    }
    return keys == 1 && ours;
}

} // namespace

bool isPlainName(QStringView name)
{
    int parts = 0;
    qsizetype i = 0;
    // Each turn takes one part and leaves at the end of the name. "a.b" returns true on the second
    // turn; "a." fails at the third check of nameStart's bound, as nothing follows the dot;
    // "a.b.c" runs out of turns and is refused.
    while (parts < 2) {
        if (i >= name.size() || !nameStart(name[i]))
            return false;
        ++i;
        while (i < name.size() && nameInside(name[i]))
            ++i;
        ++parts;
        if (i == name.size())
            return true;
        if (name[i] != QLatin1Char('.'))
            return false;
        ++i;
    }
    return false;
}

std::optional<KeyCondition> keyCondition(QStringView condition)
{
    const qsizetype n = condition.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(condition[i]))
            ++i;
    };
    skipBlanks();
    const qsizetype nameFrom = i;
    // Takes letters, digits and dots greedily and leaves the form to isPlainName, which refuses an
    // empty run as well as "1" in "1 = 1".
    while (i < n && (nameInside(condition[i]) || condition[i] == QLatin1Char('.')))
        ++i;
    KeyCondition k;
    k.column = condition.sliced(nameFrom, i - nameFrom);
    if (!isPlainName(k.column))
        return std::nullopt;
    skipBlanks();
    if (i >= n || condition[i] != QLatin1Char('='))
        return std::nullopt;
    ++i;
    skipBlanks();
    if (i >= n)
        return std::nullopt;
    if (condition[i] == QLatin1Char('\'')) {
        const qsizetype textFrom = ++i;
        for (;; ++i) {
            if (i >= n)
                return std::nullopt;
            const QChar c = condition[i];
            if (c == QLatin1Char('\'')) {
                // A doubled apostrophe belongs to the text: this step and the loop's own pass
                // both. In 'O''Brien' the scan goes on after the pair and stops at the last
                // apostrophe, so the view holds O''Brien, still doubled.
                if (i + 1 < n && condition[i + 1] == QLatin1Char('\'')) {
                    ++i;
                    continue;
                }
                break;
            }
            if (c.isNull() || c.isSurrogate() || c == QLatin1Char('\\'))
                return std::nullopt;
        }
        k.isText = true;
        k.text = condition.sliced(textFrom, i - textFrom);
        ++i;
    } else {
        const qsizetype digitsFrom = i;
        if (condition[i] == QLatin1Char('-'))
            ++i;
        const qsizetype firstDigit = i;
        // Only digits are taken, so for "12.5" the scan stops at the dot and the check for the
        // condition's end refuses it. A minus must touch its digits: "- 5" has none right after it
        // and is refused.
        while (i < n && condition[i] >= QLatin1Char('0') && condition[i] <= QLatin1Char('9'))
            ++i;
        // Up to 18 digits always fit 64 bits; a longer number may be a real to the engine.
        if (i == firstDigit || i - firstDigit > 18)
            return std::nullopt;
        k.number = condition.sliced(digitsFrom, i - digitsFrom).toLongLong();
    }
    skipBlanks();
    // The literal must be the last thing in the condition. "code = 5 and kind = 2" stops here;
    // taking it would drop its second half and answer another question.
    if (i != n)
        return std::nullopt;
    return k;
}

QString KeyCondition::keyText() const
{
    QString t = text.toString();
    // Pairs are replaced from left to right without overlap, so four apostrophes in a row become
    // two.
    t.replace(QStringLiteral("''"), QStringLiteral("'"));
    return t;
}

QVariant KeyCondition::key() const
{
    // The variant's type follows the literal's: '12' is bound as a text and 12 as a 64-bit
    // integer, which an engine may compare differently with the same column.
    return isText ? QVariant(keyText()) : QVariant(number);
}

LookupTableKind lookupTableKind(db::Connection& connection, const QString& table, const QString& keyColumn)
{
    LookupTableKind kind;
    sqlite3* h = connection.sqliteHandle();
    if (!h)
        return postgresTableKind(connection, table, keyColumn);
    const qsizetype dot = table.indexOf(QLatin1Char('.'));
    // A name without a dot is looked for in "main"; with one, the part before it names the schema,
    // so "ref.codes" is table "codes" of "ref".
    const QString schema = dot < 0 ? QStringLiteral("main") : table.left(dot);
    const QString name = dot < 0 ? table : table.mid(dot + 1);
    // Names are plain (letters, digits, "_", "$" and "#"), so that they go into the text quoted.
    QString sql;
    {
        db::Rows rows = connection.query(
            QStringLiteral("select sql from \"%1\".sqlite_master where type = 'table' and name = ? collate nocase")
                .arg(schema),
            {name});
        if (!rows.next())
            return kind;
        sql = rows.text(0);
        if (rows.next() || sql.startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive))
            return kind;
    }
    QStringList unique;
    {
        db::Rows indexes = connection.query(QStringLiteral("pragma \"%1\".index_list(\"%2\")").arg(schema, name));
        const int partial = indexes.columnCount() - 1;
        while (indexes.next()) {
            // The flag is read from the last column, and its name is checked first: a list without
            // that column cannot show that no index is partial, so the kind stays empty.
            if (indexes.columnName(partial) != QLatin1String("partial") || indexes.text(partial) != QLatin1String("0"))
                return kind;
            if (indexes.text(2) == QLatin1String("1"))
                unique << indexes.text(1);
        }
    }
    const QByteArray field = keyColumn.section(QLatin1Char('.'), -1).toUtf8();
    const char* type = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(h, schema.toUtf8().constData(), name.toUtf8().constData(), field.constData(),
                                      &type, &collation, nullptr, nullptr, nullptr) != SQLITE_OK)
        return kind;
    kind.bindsKey = true;
    const Affinity affinity = affinityOf(QString::fromUtf8(type ? type : ""));
    // Other affinities turn the literal into a number before comparing: in a NUMERIC column '1.0'
    // equals a stored 1, which a comparison of bytes would miss. A collation such as NOCASE would
    // likewise match texts whose bytes differ.
    kind.comparesBytes = (affinity == Affinity::Text || affinity == Affinity::None) && collation &&
                         sqlite3_stricmp(collation, "BINARY") == 0;
    // A unique index of the key column alone with the binary collation (none is partial here).
    for (qsizetype i = 0; kind.comparesBytes && !kind.uniqueKey && i < unique.size(); ++i)
        kind.uniqueKey = uniqueIndexOf(connection, schema, unique[i], QString::fromUtf8(field));
    return kind;
}

std::optional<KeyedTable> KeyedTable::read(db::Connection& connection, const QString& table, const QString& column,
                                           const QString& keyColumn, qsizetype maxBytes, bool keepPart)
{
    KeyedTable t;
    db::Rows rows = connection.query(QStringLiteral("select %1, %2 from %3").arg(keyColumn, column, table));
    const QString declared = rows.declaredType(1);
    // What an entry costs beside its key and its answer's text.
    constexpr qsizetype kEntry = sizeof(Entry) + sizeof(Value) + 2 * sizeof(quint32) + 32;
    // Entries address their keys and answers in 32 bits.
    constexpr qsizetype kMaxAddressed = std::numeric_limits<qint32>::max();
    while (rows.next()) {
        QByteArrayView key;
        qlonglong number = 0;
        // Rows whose key is no text are skipped before they cost memory, and they do not make the
        // table incomplete.
        if (rows.cell(0, key, number) != db::Rows::Cell::Text)
            continue;
        Value answer = sourceValue(rows, 1, declared);
        // A string answer is counted at two bytes for each UTF-16 unit: a key of 3 bytes with an
        // answer of 5 characters adds kEntry + 3 + 10.
        const qsizetype bytes =
            kEntry + key.size() + (answer.isString() ? 2 * answer.string().size() : 0);
        // Checked before the row is added, so the total never passes maxBytes and the offsets
        // below fit their 32 bits.
        if (t.m_bytes + bytes > maxBytes || t.m_keys.size() + key.size() > kMaxAddressed ||
            qsizetype(t.m_answers.size()) >= kMaxAddressed) {
            if (!keepPart)
                return std::nullopt;
            // From here on find says Unread instead of None for a key it lacks, so a missing key
            // is not taken for one the table does not hold.
            t.m_complete = false;
            break;
        }
        t.m_bytes += bytes;
        // The offset and the answer's index are the sizes before this row is appended, so the
        // entry has to be made first. Offsets stay valid when m_keys moves as it grows, which
        // pointers would not.
        t.m_entries.push_back(Entry{quint32(t.m_keys.size()), quint32(key.size()), qint32(t.m_answers.size())});
        t.m_keys.append(key);
        t.m_answers.push_back(std::move(answer));
    }
    // A power of two, so that slotOf can mask instead of divide, and at least twice the entries,
    // so that a free slot always ends a probe. 8 entries get 16 slots, 9 get 32; an empty table
    // still has 16 to probe.
    qsizetype size = 16;
    while (size < 2 * qsizetype(t.m_entries.size()))
        size *= 2;
    t.m_slots.assign(size_t(size), 0);
    for (size_t i = 0; i < t.m_entries.size(); ++i) {
        const qsizetype at = t.slotOf(t.keyOf(t.m_entries[i]));
        // The first row of a key owns its slot. A later row with the same key gets no slot; it
        // only marks the first one's answer as -1, which find reports as Several.
        if (t.m_slots[size_t(at)] == 0)
            t.m_slots[size_t(at)] = quint32(i + 1);
        else
            t.m_entries[t.m_slots[size_t(at)] - 1].answer = -1;
    }
    return t;
}

qsizetype KeyedTable::slotOf(QByteArrayView key) const
{
    const qsizetype mask = qsizetype(m_slots.size()) - 1;
    // Linear probing, wrapping at the end. Returns the slot of the key or the free slot where it
    // would go, which serves both building and finding. It relies on a slot count that is a power
    // of two and on at least one free slot; in a full table an absent key would loop forever.
    for (qsizetype at = qsizetype(qHash(key)) & mask;; at = (at + 1) & mask) {
        const quint32 entry = m_slots[size_t(at)];
        if (entry == 0 || keyOf(m_entries[entry - 1]) == key)
            return at;
    }
}

KeyedTable::Found KeyedTable::find(QStringView key, Value& answer) const
{
    // The key's UTF-8 bytes, as the engine is given the text (keyCondition takes no surrogate).
    QVarLengthArray<char, 64> utf8;
    // Encodes by hand into a buffer that needs no heap up to 64 bytes. U+00E9 takes the second
    // branch and gives C3 A9; U+20AC takes the third and gives E2 82 AC. Each unit is encoded
    // alone, so a surrogate pair would come out as two wrong sequences.
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            utf8.append(char(u));
        } else if (u < 0x800) {
            utf8.append(char(0xC0 | (u >> 6)));
            utf8.append(char(0x80 | (u & 0x3F)));
        } else {
            utf8.append(char(0xE0 | (u >> 12)));
            utf8.append(char(0x80 | ((u >> 6) & 0x3F)));
            utf8.append(char(0x80 | (u & 0x3F)));
        }
    }
    const quint32 entry = m_slots[size_t(slotOf(QByteArrayView(utf8.constData(), utf8.size())))];
    if (entry == 0)
        return m_complete ? Found::None : Found::Unread;
    const Entry& e = m_entries[entry - 1];
    // For Several, as for None and Unread, `answer` is left as it was; only One sets it.
    if (e.answer < 0)
        return Found::Several;
    answer = m_answers[size_t(e.answer)];
    return Found::One;
}

} // namespace qorx::script
