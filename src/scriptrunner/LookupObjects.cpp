#include "LookupObjects.h"

#include "AdoObjects.h"
#include "DataSources.h"
#include "QorxError.h"
#include "TextStream.h"
#include "ValueOps.h"
#include "db/Database.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <pugixml.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>

namespace qorx::script {

namespace {

QString plainName(const Value& v, const char* what)
{
    const QString name = ops::toString(v).trimmed();
    if (!isPlainName(name))
        throw QorxError(err::InvalidCall, QStringLiteral("ObjLF"),
                        QStringLiteral("Invalid procedure call or argument: '%1' is not a plain %2 name")
                            .arg(name, QLatin1String(what)));
    return name;
}

} // namespace

LookupSource LookupSource::read(const QString& path)
{
    const QStringList lines = readLatin1File(path).split(QLatin1Char('\n'));
    auto line = [&](int i) { return i < lines.size() ? lines[i].trimmed() : QString(); };
    LookupSource s{line(0), line(1), line(2)};
    if (s.dsn.isEmpty())
        throw QorxError(err::InvalidCall, QStringLiteral("ObjLF"),
                        QStringLiteral("%1 names no data source on its first line").arg(path));
    return s;
}

LookupObject::LookupObject(LookupSource source, qsizetype memoryBound)
    : m_source(std::move(source)), m_memoryBound(memoryBound)
{
}

LookupObject::~LookupObject() = default;

namespace {

// The page cache of an SQLite lookup application whose keys go on to its statements, beside its
// memory map; beyond this it gains little.
constexpr qsizetype kMaxCacheBytes = qsizetype(32) << 20;
// The memo: bounded, so that a run whose lookups are all different keeps its memory flat; when
// full, it starts again (the snapshot stays, so its answers stay the same).
constexpr qsizetype kMaxMemoEntries = 4096, kMaxMemoChars = 1 << 20;
// Less than any row of a table read whole takes (KeyedTable's entry beside its key and answer): a
// table of more rows than the bound holds at this cost cannot be read whole.
constexpr qsizetype kLeastRowBytes = 64;
// A table is weighed for reading whole once this many of its keys were asked of the engine, and
// again when enough were asked to pay for its rows: it is read when it has at most kRowsPerKey rows
// per key asked so far, so that reading it costs about what the statements it saves would. A PostgreSQL statement is a round
// trip to the server, which costs what reading many rows of one statement does.
constexpr qsizetype kFirstWeighing = 256, kRowsPerKey = 8, kRowsPerKeyOnServer = 64;
// The heads kept; more, and they start again.
constexpr size_t kMaxHeads = 64;

} // namespace

LookupObject::Head& LookupObject::headFor(QLatin1StringView function, const ArgList& args)
{
    const bool count = function == QLatin1String("count");
    // A script asks the same tables and columns row after row: their statement's head is made and
    // its names checked once for them.
    auto same = [&](const Head& h) {
        return function == h.function && args[0].isString() && args[0].string() == h.table &&
               (count || (args[1].isString() && args[1].string() == h.column));
    };
    for (size_t i = 0; i < m_heads.size(); ++i) {
        if (same(*m_heads[i])) {
            if (i > 0)
                std::swap(m_heads[0], m_heads[i]);
            return *m_heads[0];
        }
    }
    const QString table = plainName(args[0], "table");
    QString select, column;
    if (count) {
        select = QStringLiteral("count(*)");
    } else {
        column = plainName(args[1], "column");
        select = function == QLatin1String("value") ? column : function + QLatin1Char('(') + column + QLatin1Char(')');
    }
    auto head = std::make_unique<Head>();
    head->text = QStringLiteral("select %1 from %2").arg(select, table);
    head->plainTable = table;
    head->plainColumn = column;
    head->function = function;
    if (!args[0].isString() || (!count && !args[1].isString())) {
        m_scratch = std::move(*head);
        return m_scratch;
    }
    head->table = args[0].string();
    head->column = count ? QString() : args[1].string();
    if (m_heads.size() >= kMaxHeads) {
        m_heads.clear();
        m_wholeBytes = 0;
        m_memoEntries = 0;
        m_memoChars = 0;
    }
    m_heads.insert(m_heads.begin(), std::move(head));
    return *m_heads[0];
}

LookupObject::Keyed* LookupObject::keyedFor(Head& head, const KeyCondition& key)
{
    Keyed* keyed = nullptr;
    for (Keyed& k : head.keyed)
        if (k.keyColumn == key.column)
            keyed = &k;
    if (!keyed) {
        keyed = &head.keyed.emplace_back();
        keyed->keyColumn = key.column.toString();
        keyed->sql = head.text + QStringLiteral(" where ") + keyed->keyColumn + QStringLiteral(" = ?");
        keyed->nextWeighing = kFirstWeighing;
    }
    // Outside a snapshot a PostgreSQL table is never read whole, and its key is written in.
    if (!keyed->kind && !m_snapshot && !m_db->sqliteHandle())
        keyed->kind = LookupTableKind{};
    if (!keyed->kind) {
        try {
            keyed->kind = lookupTableKind(*m_db, head.plainTable, keyed->keyColumn);
        } catch (const QorxError&) {
            keyed->kind = LookupTableKind{};
            if (m_snapshot && snapshotLost())
                restartSnapshot();
        }
    }
    return (keyed->kind->bindsKey || keyed->kind->comparesBytes) && !keyed->refused ? keyed : nullptr;
}

// The query's text is made in a room kept from the lookup before: most lookups are answered from
// the memo, and nobody holds the text after them.
QString LookupObject::queryText(const QString& head, const QString& condition)
{
    const qsizetype length = head.size() + (condition.isEmpty() ? 0 : 7 + condition.size());
    if (!m_queryRoom.isDetached() || m_queryRoom.capacity() < length) {
        m_queryRoom = QString();
        m_queryRoom.reserve(length);
    }
    m_queryRoom.resize(0);
    m_queryRoom.append(head);
    if (!condition.isEmpty())
        m_queryRoom.append(QLatin1String(" where ")).append(condition);
    return m_queryRoom;
}

Value LookupObject::lookup(QLatin1StringView function, const ArgList& args)
{
    const int conditionArg = function == QLatin1String("count") ? 1 : 2;
    Head& head = headFor(function, args);
    QString condition;
    if (args.has(conditionArg))
        condition = ops::toString(args[conditionArg]).trimmed();
    open();
    // A key of a table read whole is answered from it; any other lookup asked before is answered
    // from the memo, before its condition is looked at.
    std::optional<KeyCondition> key;
    Keyed* keyed = nullptr;
    bool parsed = false;
    auto parse = [&] {
        parsed = true;
        if (!condition.isEmpty() && (key = keyCondition(condition)))
            keyed = keyedFor(head, *key);
    };
    if (m_snapshot && head.readWhole) {
        parse();
        if (keyed && keyed->table && key->isText) {
            Value answer;
            const bool doubled = key->text.contains(QLatin1Char('\''));
            switch (keyed->table->find(doubled ? QStringView(key->keyText()) : key->text, answer)) {
            case KeyedTable::Found::None: return Value();
            case KeyedTable::Found::One: return answer;
            case KeyedTable::Found::Several:
            case KeyedTable::Found::Unread: break;
            }
        }
    }
    // The head made afresh for a table or column that is no text keeps no memo.
    const bool memo = m_snapshot && &head != &m_scratch;
    if (memo) {
        if (const auto it = head.memo.constFind(condition); it != head.memo.constEnd())
            return *it;
    }
    const QString sql = queryText(head.text, condition);
    if (!parsed)
        parse();
    if (!m_snapshot)
        return keyed ? askKeyed(head, *keyed, *key, sql) : ask(head, sql);
    const bool textKey = keyed && key->isText;
    Value answer;
    try {
        answer = keyed ? askKeyed(head, *keyed, *key, sql) : ask(head, sql);
    } catch (const QorxError&) {
        restartSnapshot();
        throw;
    }
    if (keyed && textKey && head.function == QLatin1String("value"))
        weighReadingWhole(head, *keyed);
    const qsizetype chars = sql.size() + (answer.isString() ? answer.string().size() : 0);
    if (!memo)
        return answer;
    if (m_memoEntries >= kMaxMemoEntries || m_memoChars + chars > kMaxMemoChars)
        forgetMemo();
    if (chars <= kMaxMemoChars) {
        head.memo.insert(condition, answer);
        ++m_memoEntries;
        m_memoChars += chars;
    }
    return answer;
}

Value LookupObject::askKeyed(Head& head, Keyed& keyed, const KeyCondition& key, const QString& sql)
{
    if (!keyed.kind->bindsKey)
        return ask(head, sql);
    try {
        return ask(head, keyed.sql, {key.key()}, m_snapshot ? &keyed.declared : nullptr);
    } catch (const QorxError&) {
        // The statement with the literal spliced in fails as it would have, in the engine's words
        // for it, or answers where the bound one could not.
        keyed.refused = true;
        if (m_snapshot && snapshotLost())
            restartSnapshot();
    }
    return ask(head, sql);
}

// Reads the key's table whole when it was asked for enough of its keys, within the bounds. A
// failure leaves the lookups to their statements.
void LookupObject::weighReadingWhole(Head& head, Keyed& keyed)
{
    if (keyed.table || keyed.wholeRefused || !keyed.kind->comparesBytes || ++keyed.misses < keyed.nextWeighing)
        return;
    keyed.nextWeighing *= 2;
    try {
        if (!keyed.rows)
            keyed.rows = m_db->scalar(QStringLiteral("select count(*) from ") + head.plainTable).toLongLong();
        const qsizetype room = m_memoryBound - m_wholeBytes;
        // A part read serves only where no other row can hold a key it read.
        const bool part = keyed.kind->uniqueKey;
        if (room < kLeastRowBytes || (!part && *keyed.rows > room / kLeastRowBytes)) {
            keyed.wholeRefused = true;
            sizePages();
            return;
        }
        const qsizetype perKey = m_db->sqliteHandle() ? kRowsPerKey : kRowsPerKeyOnServer;
        if (*keyed.rows > perKey * keyed.misses) {
            // Its rows are known now: weighed next when that many keys were asked, not at a doubling
            // beyond, which would cost a large table up to twice the statements.
            keyed.nextWeighing = qsizetype((*keyed.rows + perKey - 1) / perKey);
            return;
        }
        keyed.table =
            KeyedTable::read(*m_db, head.plainTable, head.plainColumn, keyed.keyColumn, room, part);
        if (keyed.table) {
            m_wholeBytes += keyed.table->bytes();
            head.readWhole = true;
        } else
            keyed.wholeRefused = true;
        if (!keyed.table || !keyed.table->complete())
            sizePages();
    } catch (const QorxError&) {
        keyed.table.reset();
        keyed.wholeRefused = true;
        if (snapshotLost())
            restartSnapshot();
    }
}

void LookupObject::open()
{
    if (m_db)
        return;
    m_db = openDataSource(m_source.dsn, m_source.login, m_source.password);
    forgetAnswers();
    m_pagesSized = false;
    try {
        m_snapshot = m_targetIdentity.isEmpty() || databaseIdentity(*m_db) != m_targetIdentity;
        if (m_snapshot)
            beginSnapshot();
    } catch (const QorxError&) {
        m_db.reset(); // opened again at the next lookup
        throw;
    }
}

void LookupObject::sizePages()
{
    if (m_pagesSized || !m_db->sqliteHandle())
        return;
    m_pagesSized = true;
    try {
        sizeSourcePages(*m_db, std::min(m_memoryBound, kMaxCacheBytes), m_memoryBound);
    } catch (const QorxError&) {
        // Only the speed of the statements depends on it; the engine's own sizes serve.
    }
}

void LookupObject::beginSnapshot()
{
    beginSourceSnapshot(*m_db);
}

void LookupObject::restartSnapshot()
{
    forgetAnswers();
    try {
        m_db->rollback();
        beginSnapshot();
    } catch (const QorxError&) {
        m_db.reset(); // opened again at the next lookup
    }
}

bool LookupObject::snapshotLost() const
{
    if (!m_db)
        return false;
    // A failed statement ends a PostgreSQL transaction: nothing more can be read in it.
    if (m_db->engine() == db::Engine::PostgreSQL)
        return true;
    sqlite3* h = m_db->sqliteHandle();
    return h && sqlite3_get_autocommit(h) != 0;
}

void LookupObject::forgetMemo()
{
    for (const auto& head : m_heads)
        head->memo.clear();
    m_memoEntries = 0;
    m_memoChars = 0;
}

void LookupObject::forgetAnswers()
{
    forgetMemo();
    m_wholeBytes = 0;
    for (const auto& head : m_heads) {
        head->readWhole = false;
        for (Keyed& k : head->keyed) {
            k.table.reset();
            k.rows.reset();
            k.declared.reset();
            k.misses = 0;
            k.nextWeighing = kFirstWeighing;
        }
    }
}

Value LookupObject::ask(Head& head, const QString& sql, const QVariantList& params, std::optional<QString>* kept)
{
    open(); // again, where a snapshot could not begin again after a failure
    db::Rows rows = m_snapshot ? m_db->query(sql, params) : querySource(*m_db, sql, params);
    if (!rows.next())
        return Value();
    if (kept && *kept)
        return sourceValue(rows, 0, **kept);
    QString declared = rows.declaredType(0);
    // The largest or smallest value of a column is a value of that column: read as the column.
    const bool aggregateOfColumn = head.function == QLatin1String("max") || head.function == QLatin1String("min");
    if (declared.isEmpty() && aggregateOfColumn && m_db->engine() == db::Engine::SQLite) {
        if (!head.columnType)
            head.columnType = declaredColumnType(*m_db, head.plainTable, head.plainColumn);
        declared = *head.columnType;
    }
    if (kept)
        *kept = declared;
    return sourceValue(rows, 0, declared);
}

qsizetype lookupMemoryBound()
{
    const QString given = qEnvironmentVariable("QORX_LOOKUP_MEMORY").trimmed();
    if (given.isEmpty()) {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
        const qint64 physical = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
        return qsizetype(std::clamp<qint64>(physical / 8, qint64(64) << 20, qint64(1) << 30));
    }
    // At most nine digits: no count of gigabytes that fits them overflows.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,9}) *([KMG]?)B?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(given);
    if (!m.hasMatch())
        throw QorxError(err::InvalidCall, QStringLiteral("ObjLF"),
                        QStringLiteral("$QORX_LOOKUP_MEMORY gives how much memory the lookup tables a run reads "
                                       "whole may take: a whole number of megabytes such as 512, or one with K, M "
                                       "or G after it such as 2G (0 reads none whole), not '%1'")
                            .arg(given));
    const QString unit = m.captured(2).toUpper();
    const int shift = unit == QLatin1String("K") ? 10 : unit == QLatin1String("G") ? 30 : 20;
    return qsizetype(m.captured(1).toLongLong() << shift);
}

const std::vector<LookupObject::Member>& LookupObject::members()
{
    auto row = [](const char* name, const char* function, int min, int max) {
        return Member{name, [function, min, max](LookupObject& o, Access, const ArgList& a, const Value*) {
                          if (a.count < min || a.count > max)
                              throw QorxError::runtime(450);
                          return o.lookup(QLatin1StringView(function), a);
                      }};
    };
    static const std::vector<Member> table = {
        row("GetValue", "value", 2, 3), row("GetSum", "sum", 2, 3), row("GetAvg", "avg", 2, 3),
        row("GetMax", "max", 2, 3),     row("GetMin", "min", 2, 3), row("GetCount", "count", 1, 2),
    };
    return table;
}

std::shared_ptr<SplitDictionary> SplitDictionary::read(const QString& path, const QStringList& targetTables)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QorxError(err::FileNotFound, QStringLiteral("objsplitdict"),
                        QStringLiteral("Cannot read the split file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                                           pugi::parse_default, pugi::encoding_latin1);
    if (!parsed)
        throw QorxError(err::TypeMismatch, QStringLiteral("objsplitdict"),
                        QStringLiteral("The split file %1 is not XML: %2 at offset %3")
                            .arg(path, QString::fromUtf8(parsed.description()))
                            .arg(qlonglong(parsed.offset)));
    auto text = [](const pugi::xml_node& n) { return QString::fromUtf8(n.child_value()).trimmed(); };
    QSet<QString> ours;
    for (const QString& t : targetTables)
        ours.insert(t.toCaseFolded());
    auto dictionary = std::make_shared<SplitDictionary>();
    for (const pugi::xml_node& object : doc.child("conversionobjects").children("conversionobject")) {
        if (!ours.contains(text(object.child("name")).toCaseFolded()))
            continue;
        for (const pugi::xml_node& source : object.child("sourcetables").children("sourcetable")) {
            QStringList from, to;
            for (const pugi::xml_node& field : source.child("fields").children("field")) {
                from << text(field.child("from"));
                to << text(field.child("to"));
            }
            // A range whose values are all empty is no range.
            const bool noFrom = std::all_of(from.begin(), from.end(), [](const QString& s) { return s.isEmpty(); });
            const bool noTo = std::all_of(to.begin(), to.end(), [](const QString& s) { return s.isEmpty(); });
            const QString key = text(source.child("name")).toLower();
            if (!dictionary->m_ranges.contains(key))
                dictionary->m_ranges.insert(key, (noFrom ? QString() : from.join(QLatin1Char(','))) + QLatin1Char('|') +
                                                     (noTo ? QString() : to.join(QLatin1Char(','))));
        }
    }
    return dictionary;
}

Value SplitDictionary::item(const QString& sourceTable) const
{
    const auto it = m_ranges.constFind(sourceTable.toLower());
    return it == m_ranges.constEnd() ? Value() : Value(*it);
}

const std::vector<SplitDictionary::Member>& SplitDictionary::members()
{
    static const std::vector<Member> table = {
        {"Item", [](SplitDictionary& d, Access, const ArgList& a, const Value*) {
             return d.item(ops::toString(a[0]));
         }},
    };
    return table;
}

} // namespace qorx::script
