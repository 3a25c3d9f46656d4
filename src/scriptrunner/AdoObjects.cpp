#include "AdoObjects.h"

#include "DataSources.h"
#include "DateText.h"
#include "QorxError.h"
#include "ScriptError.h"
#include "TextDriver.h"
#include "ValueOps.h"
#include "db/Database.h"
#include "db/SqliteText.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#include <sqlite3.h>

namespace qorx::script {

namespace {

[[noreturn]] void adoError(long number)
{
    throw QorxError(number, QStringLiteral("ADODB"), errorText(number));
}

// "key=value;key={a;b}" of an ODBC connection string, keys lower-cased.
QMap<QString, QString> odbcPairs(const QString& text)
{
    QMap<QString, QString> pairs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        QString value;
        if (j < text.size() && text.at(j) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), j);
            value = text.mid(j + 1, close < 0 ? -1 : close - j - 1);
            j = close < 0 ? text.size() : close + 1;
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            i = semi < 0 ? text.size() : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(QLatin1Char(';'), j);
            value = text.mid(j, semi < 0 ? -1 : semi - j).trimmed();
            i = semi < 0 ? text.size() : semi + 1;
        }
        pairs.insert(key, value);
    }
    return pairs;
}

enum class ColumnKind { Plain, Date, Boolean };

ColumnKind kindOf(const QString& declared)
{
    if (declared.contains(QLatin1String("DATE")) || declared.contains(QLatin1String("TIME")))
        return ColumnKind::Date;
    if (declared == QLatin1String("BIT") || declared.startsWith(QLatin1String("BOOL")))
        return ColumnKind::Boolean;
    return ColumnKind::Plain;
}

Value valueOf(QVariant& v, ColumnKind kind)
{
    if (v.isNull() || !v.isValid())
        return Value::null();
    // The common case, a text of a plain column: taken out of the variant, not copied.
    if (kind == ColumnKind::Plain && v.typeId() == QMetaType::QString)
        return Value(std::move(*static_cast<QString*>(v.data())));
    switch (v.typeId()) {
    case QMetaType::QDateTime: return Value(ops::dateFrom(v.toDateTime()));
    case QMetaType::QDate: return Value(ops::dateFrom(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime: return Value(DateValue{v.toTime().msecsSinceStartOfDay() / 86400000.0});
    case QMetaType::Bool: return Value(v.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return kind == ColumnKind::Boolean ? Value(v.toDouble() != 0) : Value(v.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return kind == ColumnKind::Boolean ? Value(v.toLongLong() != 0) : Value::number(v.toLongLong());
    case QMetaType::QByteArray: return Value(QString::fromLatin1(v.toByteArray()));
    default: break;
    }
    const QString text = v.toString();
    if (kind == ColumnKind::Date) {
        try {
            const DateTimeValue d = readDateTime(text);
            return Value(ops::dateFrom(d.date, d.time));
        } catch (const QorxError&) {
            // A text that does not read as a date stays the text the source holds.
        }
    }
    return Value(text);
}

// A text of ASCII characters into the value, written into the room of the text the value holds
// when nobody else holds that text and its room fits: a run reads every field of every row.
void putAscii(Value& to, const unsigned char* text, int size)
{
    constexpr qsizetype kLeastRoom = 4096;
    if (to.isString()) {
        QString& room = to.string();
        if (room.isDetached() && room.capacity() >= size &&
            room.capacity() <= std::max(kLeastRoom, 4 * qsizetype(size))) {
            room.resize(size);
            auto* out = reinterpret_cast<char16_t*>(room.data());
            for (int i = 0; i < size; ++i)
                out[i] = text[i];
            return;
        }
    }
    to = Value(QString::fromLatin1(reinterpret_cast<const char*>(text), size));
}

// A column of the current row of an SQLite source, as valueOf makes it of the gateway's value.
void readSqlite(sqlite3_stmt* statement, int column, ColumnKind kind, Value& to)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        to = Value::null();
        return;
    case SQLITE_INTEGER: {
        const qint64 n = sqlite3_column_int64(statement, column);
        to = kind == ColumnKind::Boolean ? Value(n != 0) : Value::number(n);
        return;
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(statement, column);
        to = kind == ColumnKind::Boolean ? Value(d != 0) : Value(d);
        return;
    }
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        to = Value(QString::fromLatin1(data, sqlite3_column_bytes(statement, column)));
        return;
    }
    default:
        break;
    }
    // A plain ASCII text goes into the room the value already has; anything else is read as the
    // gateway reads it.
    if (kind == ColumnKind::Plain) {
        const auto* text = sqlite3_column_text(statement, column);
        const int size = sqlite3_column_bytes(statement, column);
        if (text && isAsciiText(reinterpret_cast<const char*>(text), size)) {
            putAscii(to, text, size);
            return;
        }
    }
    QString made = db::sqliteColumnText(statement, column);
    if (kind == ColumnKind::Date) {
        try {
            const DateTimeValue d = readDateTime(made);
            to = Value(ops::dateFrom(d.date, d.time));
            return;
        } catch (const QorxError&) {
            // A text that does not read as a date stays the text the source holds.
        }
    }
    to = Value(std::move(made));
}

} // namespace

// The state that a recordset and its fields share.
struct RecordsetState
{
    std::shared_ptr<void> source; // keeps the connection (or text driver) of the rows alive
    std::optional<db::Rows> rows;
    std::unique_ptr<SqliteSourceQuery> direct; // rows of an SQLite source, in place of `rows`
    std::unique_ptr<TextScan> scan; // rows read from a flat file as they are asked for
    std::vector<ColumnKind> kinds;
    QStringList names;
    std::vector<Value> current;
    // Rows of the text driver: the error of a current value that is not of its column's type,
    // raised when it is read.
    bool textRows = false;
    std::vector<QString> faults;
    bool bof = false;
    bool eof = false;
    bool open = true;

    void fetch()
    {
        if (scan) {
            if (!scan->next(current, faults)) {
                eof = true;
                current.clear();
            }
            return;
        }
        if (direct) {
            if (!direct->next()) {
                eof = true;
                current.clear();
                return;
            }
            current.resize(kinds.size());
            for (size_t i = 0; i < kinds.size(); ++i)
                readSqlite(direct->statement(), int(i), kinds[i], current[i]);
            return;
        }
        if (!rows->next()) {
            eof = true;
            current.clear();
            return;
        }
        current.resize(kinds.size());
        if (textRows)
            faults.assign(kinds.size(), QString());
        for (size_t i = 0; i < kinds.size(); ++i) {
            QVariant v = rows->value(int(i));
            if (textRows) {
                if (std::optional<QString> fault = TextDriver::badValueMessage(v)) {
                    faults[i] = *fault;
                    current[i] = Value::null();
                    continue;
                }
            }
            current[i] = valueOf(v, kinds[i]);
        }
    }

    void close()
    {
        open = false;
        current.clear();
        rows.reset();
        direct.reset();
        scan.reset();
        source.reset();
    }

    void checkOpen() const
    {
        if (!open)
            adoError(ado::ObjectClosed);
    }

    int column(const Value& key) const
    {
        if (key.isString()) {
            for (int i = 0; i < names.size(); ++i)
                if (names[i].compare(key.string(), Qt::CaseInsensitive) == 0)
                    return i;
            adoError(ado::ItemNotFound);
        }
        const qint32 i = ops::toLong(key);
        if (i < 0 || i >= names.size())
            adoError(ado::ItemNotFound);
        return i;
    }
};

// ---------------------------------------------------------------------------------------------
// Connection

AdoConnection::AdoConnection(TextFolders folders) : m_folders(std::move(folders)) {}

AdoConnection::~AdoConnection()
{
    close();
}

const std::vector<AdoConnection::Member>& AdoConnection::members()
{
    static const std::vector<Member> table = {
        {"Open",
         [](AdoConnection& c, Access, const ArgList& a, const Value*) {
             c.open(ops::toString(a[0]), a.has(1) ? ops::toString(a[1]) : QString(),
                    a.has(2) ? ops::toString(a[2]) : QString());
             return Value();
         }},
        {"Execute",
         [](AdoConnection& c, Access, const ArgList& a, const Value*) { return Value(c.execute(ops::toString(a[0]))); }},
        {"Close",
         [](AdoConnection& c, Access, const ArgList&, const Value*) {
             if (!c.m_db && !c.m_text)
                 adoError(ado::ObjectClosed);
             c.close();
             return Value();
         }},
        {"State",
         [](AdoConnection& c, Access, const ArgList&, const Value*) {
             return Value(qint32(c.m_db || c.m_text ? 1 : 0));
         }},
    };
    return table;
}

void AdoConnection::open(const QString& connection, const QString& login, const QString& password)
{
    close();
    const QMap<QString, QString> pairs = odbcPairs(connection);
    if (pairs.value(QStringLiteral("driver")).contains(QLatin1String("Text"), Qt::CaseInsensitive)) {
        QString folder = m_folders.dataFolder;
        if (folder.isEmpty()) {
            const QString dbq = pairs.value(QStringLiteral("dbq"));
            folder = !dbq.isEmpty() && QFileInfo(dbq).isDir() ? dbq : m_folders.scriptFolder;
        }
        m_text = std::make_shared<TextDriver>(QDir(folder).absolutePath());
        return;
    }
    m_db = openDataSource(connection, login, password);
}

ObjectRef AdoConnection::execute(const QString& sql)
{
    if (!m_db && !m_text)
        adoError(ado::ObjectClosed);
    auto state = std::make_shared<RecordsetState>();
    if (m_text) {
        state->scan = m_text->scan(sql);
        if (!state->scan)
            state->rows.emplace(m_text->query(sql));
        state->source = m_text;
        state->textRows = true;
    } else {
        state->direct = SqliteSourceQuery::run(*m_db, sql);
        if (!state->direct)
            state->rows.emplace(querySource(*m_db, sql));
        state->source = m_db;
    }
    if (state->scan) {
        state->names = state->scan->names();
    } else if (state->direct) {
        for (int i = 0; i < state->direct->columnCount(); ++i) {
            state->names << state->direct->columnName(i);
            state->kinds.push_back(kindOf(state->direct->declaredType(i)));
        }
    } else {
        for (int i = 0; i < state->rows->columnCount(); ++i) {
            state->names << state->rows->columnName(i);
            state->kinds.push_back(kindOf(state->rows->declaredType(i)));
        }
    }
    state->fetch();
    state->bof = state->eof;
    m_recordsets.erase(std::remove_if(m_recordsets.begin(), m_recordsets.end(),
                                      [](const std::weak_ptr<RecordsetState>& w) { return w.expired(); }),
                       m_recordsets.end());
    m_recordsets.push_back(state);
    return std::make_shared<AdoRecordset>(state);
}

void AdoConnection::close()
{
    // The rows of a query go before the connection they were read on.
    for (const std::weak_ptr<RecordsetState>& w : m_recordsets)
        if (auto s = w.lock())
            s->close();
    m_recordsets.clear();
    m_db.reset();
    m_text.reset();
}

// ---------------------------------------------------------------------------------------------
// Recordset

AdoRecordset::AdoRecordset(std::shared_ptr<RecordsetState> state) : m_state(std::move(state)) {}

MemberId AdoRecordset::defaultMember()
{
    return bind(QStringLiteral("Fields"));
}

const std::vector<AdoRecordset::Member>& AdoRecordset::members()
{
    static const std::vector<Member> table = {
        {"EOF",
         [](AdoRecordset& r, Access, const ArgList&, const Value*) {
             r.state().checkOpen();
             return Value(r.state().eof);
         }},
        {"BOF",
         [](AdoRecordset& r, Access, const ArgList&, const Value*) {
             r.state().checkOpen();
             return Value(r.state().bof);
         }},
        {"Fields",
         [](AdoRecordset& r, Access, const ArgList& a, const Value*) -> Value {
             r.state().checkOpen();
             if (a.count == 0)
                 throw QorxError::runtime(err::MemberNotSupported);
             return Value(ObjectRef(std::make_shared<AdoField>(r.shared(), r.state().column(a[0]))));
         }},
        {"MoveNext",
         [](AdoRecordset& r, Access, const ArgList&, const Value*) {
             RecordsetState& s = r.state();
             s.checkOpen();
             if (s.eof)
                 adoError(ado::NoCurrentRecord);
             s.fetch();
             s.bof = false;
             return Value();
         }},
        {"Close",
         [](AdoRecordset& r, Access, const ArgList&, const Value*) {
             r.state().checkOpen();
             r.state().close();
             return Value();
         }},
    };
    return table;
}

// ---------------------------------------------------------------------------------------------
// Field

AdoField::AdoField(std::shared_ptr<RecordsetState> state, int column) : m_state(std::move(state)), m_column(column) {}

Value AdoField::value() const
{
    m_state->checkOpen();
    if (m_state->eof)
        adoError(ado::NoCurrentRecord);
    if (m_state->textRows && !m_state->faults[size_t(m_column)].isEmpty())
        throw QorxError(db::DatabaseError, QStringLiteral("Text driver"), m_state->faults[size_t(m_column)]);
    return m_state->current[size_t(m_column)];
}

BoundCall AdoField::bindCall(MemberId member, int argumentCount)
{
    if (member != 0 || argumentCount != 0)
        return {};
    return {
        [](HostObject& field, const void*, const ArgList&) { return static_cast<AdoField&>(field).value(); },
        nullptr};
}

QString AdoField::name() const
{
    return m_state->names.value(m_column);
}

const std::vector<AdoField::Member>& AdoField::members()
{
    static const std::vector<Member> table = {
        {"Value", [](AdoField& f, Access, const ArgList&, const Value*) { return f.value(); }},
        {"Name", [](AdoField& f, Access, const ArgList&, const Value*) { return Value(f.name()); }},
    };
    return table;
}

} // namespace qorx::script
