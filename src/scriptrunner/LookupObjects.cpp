#include "LookupObjects.h"

#include "AdoObjects.h"
#include "DataSources.h"
#include "QorxError.h"
#include "TextStream.h"
#include "ValueOps.h"
#include "db/Database.h"

#include <QFile>
#include <QSet>

#include <pugixml.hpp>

namespace qorx::script {

namespace {

// A name, or two joined by ".": a letter or "_" first, then letters, digits, "_", "$" and "#".
bool isPlainName(const QString& name)
{
    auto letter = [](char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    auto inside = [&](char16_t c) { return letter(c) || (c >= '0' && c <= '9') || c == '$' || c == '#'; };
    int parts = 0;
    qsizetype i = 0;
    while (parts < 2) {
        if (i >= name.size() || !letter(name[i].unicode()))
            return false;
        ++i;
        while (i < name.size() && inside(name[i].unicode()))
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

LookupObject::LookupObject(LookupSource source) : m_source(std::move(source)) {}

LookupObject::~LookupObject() = default;

Value LookupObject::lookup(QLatin1StringView function, const ArgList& args)
{
    const bool count = function == QLatin1String("count");
    const int conditionArg = count ? 1 : 2;
    // A script asks the same table and column row after row: their statement's head is made and
    // its names checked once for them.
    const bool same = function == m_head.function && args[0].isString() && args[0].string() == m_head.table &&
                      (count || (args[1].isString() && args[1].string() == m_head.column));
    if (!same) {
        const QString table = plainName(args[0], "table");
        QString select, column;
        if (count) {
            select = QStringLiteral("count(*)");
        } else {
            column = plainName(args[1], "column");
            select = function == QLatin1String("value") ? column : function + QLatin1Char('(') + column + QLatin1Char(')');
        }
        m_head = {};
        m_head.text = QStringLiteral("select %1 from %2").arg(select, table);
        m_head.plainTable = table;
        m_head.plainColumn = column;
        if (args[0].isString() && (count || args[1].isString())) {
            m_head.function = function;
            m_head.table = args[0].string();
            m_head.column = count ? QString() : args[1].string();
        }
    }
    QString sql = m_head.text;
    if (args.has(conditionArg)) {
        const QString condition = ops::toString(args[conditionArg]).trimmed();
        if (!condition.isEmpty())
            sql += QStringLiteral(" where ") + condition;
    }
    if (!m_db) {
        m_db = openDataSource(m_source.dsn, m_source.login, m_source.password);
        try {
            m_snapshot = m_targetIdentity.isEmpty() || databaseIdentity(*m_db) != m_targetIdentity;
            if (m_snapshot)
                beginSnapshot();
        } catch (const QorxError&) {
            m_db.reset(); // opened again at the next lookup
            throw;
        }
    }
    const bool aggregateOfColumn = function == QLatin1String("max") || function == QLatin1String("min");
    if (!m_snapshot)
        return ask(sql, aggregateOfColumn);
    if (const auto it = m_memo.constFind(sql); it != m_memo.constEnd())
        return *it;
    Value answer;
    try {
        answer = ask(sql, aggregateOfColumn);
    } catch (const QorxError&) {
        m_memo.clear();
        m_memoChars = 0;
        try {
            m_db->rollback();
            beginSnapshot();
        } catch (const QorxError&) {
            m_db.reset(); // opened again at the next lookup
        }
        throw;
    }
    // Bounded, so that a run whose lookups are all different keeps its memory flat: when full,
    // the memo starts again (the snapshot stays, so its answers stay the same).
    constexpr qsizetype kMaxEntries = 4096, kMaxChars = 1 << 20;
    const qsizetype chars = sql.size() + (answer.isString() ? answer.string().size() : 0);
    if (m_memo.size() >= kMaxEntries || m_memoChars + chars > kMaxChars) {
        m_memo.clear();
        m_memoChars = 0;
    }
    if (chars <= kMaxChars) {
        m_memo.insert(sql, answer);
        m_memoChars += chars;
    }
    return answer;
}

void LookupObject::beginSnapshot()
{
    beginSourceSnapshot(*m_db);
}

Value LookupObject::ask(const QString& sql, bool aggregateOfColumn)
{
    db::Rows rows = m_snapshot ? m_db->query(sql) : querySource(*m_db, sql);
    if (!rows.next())
        return Value();
    QString declared = rows.declaredType(0);
    // The largest or smallest value of a column is a value of that column: read as the column.
    if (declared.isEmpty() && aggregateOfColumn && m_db->engine() == db::Engine::SQLite) {
        if (!m_head.columnType)
            m_head.columnType = declaredColumnType(*m_db, m_head.plainTable, m_head.plainColumn);
        declared = *m_head.columnType;
    }
    return sourceValue(rows, 0, declared);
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
