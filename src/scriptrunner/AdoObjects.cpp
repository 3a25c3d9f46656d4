/*
 * Gives scripts ADO-style connection, recordset and field objects over databases and over flat
 * files read by a text driver. Executing a statement builds a row state, reads its first row at
 * once and hands it to a recordset; MoveNext replaces the row in that same state. A field holds
 * the state and a column number, so it shows whichever row is current when it is read. The
 * connection refers to the row states weakly, but closes those still alive before it drops its
 * sources. Database values are converted by the declared type of their column.
 */
#include "AdoObjects.h"

#include "AsciiText.h"
#include "DataSources.h"
#include "DateText.h"
#include "ProgressMeter.h"
#include "QorxError.h"
#include "ScriptError.h"
#include "TextDriver.h"
#include "ValueOps.h"
#include "db/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace qorx::script {

namespace {

// Being marked as not returning, it can end a branch of a function such as column() that would
// otherwise owe a value.
[[noreturn]] void adoError(long number)
{
    throw QorxError(number, QStringLiteral("ADODB"), errorText(number));
}

// "key=value;key={a;b}" of an ODBC connection string, keys lower-cased.
QMap<QString, QString> odbcPairs(const QString& text)
{
    // "Driver={a;b};DBQ=c" gives driver "a;b" and dbq "c". A repeated key keeps its last value,
    // and a tail without "=" is dropped.
    QMap<QString, QString> pairs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        QString value;
        // Braces protect semicolons inside a value, and only when they open directly after "=". A
        // braced value keeps its blanks, a bare one is trimmed; without a closing brace the value
        // takes the rest of the text.
        if (j < text.size() && text.at(j) == QLatin1Char('{')) {
            const qsizetype close = text.indexOf(QLatin1Char('}'), j);
            value = text.mid(j + 1, close < 0 ? -1 : close - j - 1);
            j = close < 0 ? text.size() : close + 1;
            // Whatever stands between the closing brace and the next semicolon is skipped.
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

// The comparison is case-sensitive and expects upper-case type names. "DATETIME" and "TIMESTAMP"
// count as dates because they contain one of the two words, while "BIT" has to be the whole name.
ColumnKind kindOf(const QString& declared)
{
    if (declared.contains(QLatin1String("DATE")) || declared.contains(QLatin1String("TIME")))
        return ColumnKind::Date;
    if (declared == QLatin1String("BIT") || declared.startsWith(QLatin1String("BOOL")))
        return ColumnKind::Boolean;
    return ColumnKind::Plain;
}

// The forms a database keeps a date-time text in (those SQLite's own date functions read): an ISO
// date, a time of day with seconds that may carry a fraction of any length, the two joined by a
// blank or "T", and a zone ("Z", "+01:00", "+0100", "+01") after the time. A value with a zone is
// the instant it names, in UTC: as SQLite's date functions take it, and as PostgreSQL gives a
// timestamp with time zone to a session whose zone is UTC. A time of day alone stays within its
// day.
std::optional<Value> storedDateTime(const QString& text)
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 7 the fraction, 8 the "Z", 9 to 11 the sign,
    // hours and minutes of an offset. The lookbehinds demand a blank or "T" between date and time,
    // yet let a time stand alone. All parts are optional, so an empty text matches too and is
    // turned away by the test for a date or a time below.
    static const QRegularExpression form(
        QStringLiteral(
            R"(^\s*(?:(\d{4})-(\d\d)-(\d\d))?(?:(?:(?<=\d)[ T]|(?<!\d))(\d{1,2}):(\d\d)(?::(\d\d)(?:\.(\d+))?)?)?)"
            R"(\s*(?:(Z)|([+-])(\d\d)(?::?(\d\d))?)?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(text);
    const bool hasDate = m.hasMatch() && m.capturedLength(1) > 0;
    const bool hasTime = m.hasMatch() && m.capturedLength(4) > 0;
    if (!hasDate && !hasTime)
        return std::nullopt;
    const bool hasZone = m.capturedLength(8) > 0 || m.capturedLength(9) > 0;
    // An offset shifts a time of day, so "2024-01-02+01:00", with no time to shift, is not taken.
    if (hasZone && !hasTime)
        return std::nullopt;
    // A time alone is put on 30 December 1899, day zero of the script's date numbers.
    const QDate date = hasDate ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt())
                               : QDate(1899, 12, 30);
    // This turns away days the calendar lacks, such as 30 February, and years before 100, where
    // the script language's dates begin.
    if (!date.isValid() || date.year() < 100)
        return std::nullopt;
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), sec = m.captured(6).toInt();
    if (h > 23 || mi > 59 || sec > 59)
        return std::nullopt;
    constexpr qint64 kDay = 86400000;
    qint64 ms = ((h * 60 + mi) * 60 + sec) * qint64(1000);
    // The fraction is rounded to milliseconds and may reach a full 1000: 23:59:59.9996 becomes
    // 86400000 ms, which the day arithmetic below carries into the next day.
    if (m.capturedLength(7) > 0)
        ms += std::llround((QStringLiteral("0.") + m.captured(7)).toDouble() * 1000.0);
    if (m.capturedLength(9) > 0) {
        const int zoneHours = m.captured(10).toInt(), zoneMinutes = m.captured(11).toInt();
        if (zoneHours > 23 || zoneMinutes > 59)
            return std::nullopt;
        const qint64 offset = (zoneHours * 60 + zoneMinutes) * qint64(60000);
        // A zone ahead of UTC is subtracted, so `ms` can turn negative or pass the end of the day.
        ms += m.captured(9) == QLatin1String("-") ? offset : -offset;
    }
    if (!hasDate) {
        // The remainder of a negative number is negative in C++, hence the added day: 00:30+01:00
        // is -1800000 ms, which wraps to 84600000, or 23:30.
        ms = ((ms % kDay) + kDay) % kDay;
        return Value(ops::dateFrom(date, QTime::fromMSecsSinceStartOfDay(int(ms))));
    }
    // Division rounded down, so that the rest is never negative. 2024-01-01 00:30+01:00 has
    // -1800000 ms, giving -1 day and a rest of 84600000 ms: 2023-12-31 23:30.
    const qint64 days = ms >= 0 ? ms / kDay : -((-ms + kDay - 1) / kDay);
    return Value(ops::dateFrom(date.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms - days * kDay))));
}

// Takes the variant by reference because it may move the text out of it; a caller must not use `v`
// afterwards.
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
    // A time is stored as its fraction of a day: 06:00 is 0.25.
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
    // Left over are texts of date and boolean columns and types not listed above. The stored forms
    // are tried first and readDateTime() gets only what they refuse; a text in a boolean column
    // stays text.
    const QString text = v.toString();
    if (kind == ColumnKind::Date) {
        if (std::optional<Value> stored = storedDateTime(text))
            return *stored;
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
void putAscii(Value& to, QByteArrayView text)
{
    // A room larger than both this and four times the text is given up, so that one long value
    // does not hold its memory for the rest of the run. For 10 characters a room of 4096 is kept
    // and one of 5000 replaced.
    constexpr qsizetype kLeastRoom = 4096;
    const qsizetype size = text.size();
    if (to.isString()) {
        QString& room = to.string();
        if (room.isDetached() && room.capacity() >= size &&
            room.capacity() <= std::max(kLeastRoom, 4 * size)) {
            room.resize(size);
            auto* out = reinterpret_cast<char16_t*>(room.data());
            // Each ASCII byte is its own UTF-16 unit, so widening it is the whole conversion.
            for (qsizetype i = 0; i < size; ++i)
                out[i] = uchar(text[i]);
            return;
        }
    }
    to = Value(QString::fromLatin1(text));
}

// A column of the current row, as valueOf makes it of the gateway's value: a plain ASCII text
// goes into the room the value already has, a whole number straight into the value.
void readColumn(const db::Rows& rows, int column, ColumnKind kind, Value& to)
{
    QByteArrayView text;
    qlonglong n = 0;
    // Cases that return have set `to`; those that break leave the cell to the slower way through a
    // variant at the end.
    switch (rows.cell(column, text, n)) {
    case db::Rows::Cell::Null:
        to = Value::null();
        return;
    case db::Rows::Cell::Integer:
        to = kind == ColumnKind::Boolean ? Value(n != 0) : Value::number(n);
        return;
    case db::Rows::Cell::Text:
        if (kind == ColumnKind::Plain && isAsciiText(text.data(), text.size())) {
            putAscii(to, text);
            return;
        }
        // The common date text, YYYY-MM-DD alone, read as storedDateTime reads it without the
        // detour through a variant and the full pattern.
        if (kind == ColumnKind::Date && text.size() == 10 && text[4] == '-' && text[7] == '-') {
            // Gives -1 at the first character that is no digit, which the range test after it
            // rejects.
            auto digits = [&](int from, int count) {
                int n = 0;
                for (int i = from; i < from + count; ++i) {
                    if (text[i] < '0' || text[i] > '9')
                        return -1;
                    n = n * 10 + (text[i] - '0');
                }
                return n;
            };
            const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
            if (y >= 100 && m >= 0 && d >= 0) {
                const QDate date(y, m, d);
                // An impossible date such as 2024-02-30 is not settled here; it falls through to
                // valueOf(), which may keep it as text.
                if (date.isValid()) {
                    to = Value(ops::dateFrom(date, QTime(0, 0)));
                    return;
                }
            }
        }
        break;
    case db::Rows::Cell::Other:
        break;
    }
    QVariant v = rows.value(column);
    to = valueOf(v, kind);
}

} // namespace

// The same conversion for a caller that reads rows without a recordset. The kind is worked out
// from the type name at each call, where a recordset does so once per column.
Value sourceValue(const db::Rows& rows, int column, const QString& declaredType)
{
    QVariant v = rows.value(column);
    return valueOf(v, kindOf(declaredType));
}

// The state that a recordset and its fields share.
struct RecordsetState
{
    // Declared before `rows` and `scan` on purpose: members are destroyed in reverse order, so the
    // rows go before what they are read on.
    std::shared_ptr<void> source; // keeps the connection (or text driver) of the rows alive
    // Serves only for comparison in AdoConnection::reading(). It stays null for a flat-file scan,
    // which therefore never makes its text driver count as busy.
    const void* on = nullptr;     // that connection or text driver, while `rows` are read on it
    std::optional<db::Rows> rows;
    // An open recordset has either this or `rows`, not both. With a scan `kinds` stays empty, as
    // the scan fills the values itself.
    std::unique_ptr<TextScan> scan; // rows read from a flat file as they are asked for
    std::vector<ColumnKind> kinds;
    QStringList names;
    std::vector<Value> current;
    // Rows of the text driver: the error of a current value that is not of its column's type,
    // raised when it is read.
    bool textRows = false;
    // One entry per column, where an empty text means that the value is good.
    std::vector<QString> faults;
    // True only for a result that had no rows at all.
    bool bof = false;
    bool eof = false;
    bool open = true;
    ProgressMeter* meter = nullptr;

    // Moves to the next row, or sets `eof` and empties `current` at the end. Callers test `eof`
    // before they ask for another row.
    void fetch()
    {
        if (scan) {
            if (!scan->next(current, faults)) {
                eof = true;
                current.clear();
            } else if (meter) {
                meter->read();
            }
            return;
        }
        if (!rows->next()) {
            eof = true;
            current.clear();
            return;
        }
        if (meter)
            meter->read();
        // The values of the row before are kept, not cleared, because putAscii() writes the new
        // texts into their room.
        current.resize(kinds.size());
        if (!textRows) {
            for (size_t i = 0; i < kinds.size(); ++i)
                readColumn(*rows, int(i), kinds[i], current[i]);
            return;
        }
        // Emptied for each row, or a fault of the row before would be raised for a good value.
        faults.assign(kinds.size(), QString());
        for (size_t i = 0; i < kinds.size(); ++i) {
            QVariant v = rows->value(int(i));
            // A bad value does not fail the row. The column holds Null and its message waits in
            // `faults`, so a script that never reads the column runs on.
            if (std::optional<QString> fault = TextDriver::badValueMessage(v)) {
                faults[i] = *fault;
                current[i] = Value::null();
                continue;
            }
            current[i] = valueOf(v, kinds[i]);
        }
    }

    // Rows and scan are released before the source they read from. The names stay, and a second
    // call finds nothing left to do.
    void close()
    {
        open = false;
        current.clear();
        rows.reset();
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
        // A text is always taken as a name, so "1" looks for a column called 1 and not for the
        // second column. Of columns with the same name the first is found.
        if (key.isString()) {
            for (int i = 0; i < names.size(); ++i)
                if (names[i].compare(key.string(), Qt::CaseInsensitive) == 0)
                    return i;
            adoError(ado::ItemNotFound);
        }
        // Numbers count from zero.
        const qint32 i = ops::toLong(key);
        if (i < 0 || i >= names.size())
            adoError(ado::ItemNotFound);
        return i;
    }
};

// ---------------------------------------------------------------------------------------------
// Connection

AdoConnection::AdoConnection(TextFolders folders) : m_folders(std::move(folders)) {}

// Recordsets that a script still holds are closed along with the connection; using their rows
// afterwards raises the closed-object error.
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
        {"Execute", [](AdoConnection& c, Access, const ArgList& a,
                       const Value*) { return Value(c.execute(ops::toString(a[0]))); }},
        {"Close",
         [](AdoConnection& c, Access, const ArgList&, const Value*) {
             // A script that closes a connection which is not open gets an error, whereas close()
             // itself accepts that, as open() and the destructor need.
             if (c.m_dbs.empty() && c.m_texts.empty())
                 adoError(ado::ObjectClosed);
             c.close();
             return Value();
         }},
        {"State", [](AdoConnection& c, Access, const ArgList&,
                     const Value*) { return Value(qint32(c.m_dbs.empty() && c.m_texts.empty() ? 0 : 1)); }},
    };
    return table;
}

void AdoConnection::open(const QString& connection, const QString& login, const QString& password)
{
    // The old connection goes first, so a failed open leaves the object closed rather than on its
    // former source.
    close();
    const QMap<QString, QString> pairs = odbcPairs(connection);
    if (pairs.value(QStringLiteral("driver")).contains(QLatin1String("Text"), Qt::CaseInsensitive)) {
        // The configured data folder wins, then the folder named by the connection string if it
        // exists, then the script's own folder.
        QString folder = m_folders.dataFolder;
        if (folder.isEmpty()) {
            const QString dbq = pairs.value(QStringLiteral("dbq"));
            folder = !dbq.isEmpty() && QFileInfo(dbq).isDir() ? dbq : m_folders.scriptFolder;
        }
        m_texts.push_back(std::make_shared<TextDriver>(QDir(folder).absolutePath()));
        return;
    }
    m_dbs.push_back(openDataSource(connection, login, password));
    // Stored once the first connection stands, because idleSource() may have to open more with the
    // same details.
    m_source = connection;
    m_login = login;
    m_password = password;
}

// A source is busy while an open recordset on it has rows left. One that reached its end, was
// closed or was dropped by the script no longer counts.
bool AdoConnection::reading(const void* on) const
{
    for (const std::weak_ptr<RecordsetState>& w : m_recordsets)
        if (const auto s = w.lock(); s && s->open && !s->eof && s->on == on)
            return true;
    return false;
}

// Lets a script run a statement inside a loop over another's rows: the outer recordset keeps the
// first connection busy, so the inner one gets a second, which later rounds use again once the
// inner rows are read to the end or closed.
std::shared_ptr<db::Connection> AdoConnection::idleSource()
{
    for (const auto& c : m_dbs)
        if (!reading(c.get()))
            return c;
    m_dbs.push_back(openDataSource(m_source, m_login, m_password));
    return m_dbs.back();
}

// As idleSource(), with a further driver on the folder of the first; at least one driver must
// exist already.
std::shared_ptr<TextDriver> AdoConnection::idleTextDriver()
{
    for (const auto& t : m_texts)
        if (!reading(t.get()))
            return t;
    m_texts.push_back(std::make_shared<TextDriver>(m_texts.front()->folder()));
    return m_texts.back();
}

ObjectRef AdoConnection::execute(const QString& sql)
{
    if (m_dbs.empty() && m_texts.empty())
        adoError(ado::ObjectClosed);
    // Entries of recordsets the script has dropped are removed here, or the list would grow with
    // each statement.
    m_recordsets.erase(std::remove_if(m_recordsets.begin(), m_recordsets.end(),
                                      [](const std::weak_ptr<RecordsetState>& w) { return w.expired(); }),
                       m_recordsets.end());
    auto state = std::make_shared<RecordsetState>();
    state->meter = m_meter;
    if (!m_texts.empty()) {
        // A scan is tried first, on the first driver even if that is busy. Statements it gives no
        // scan for go to a query on an idle driver.
        state->scan = m_texts.front()->scan(sql);
        if (!state->scan) {
            std::shared_ptr<TextDriver> driver = idleTextDriver();
            state->rows.emplace(driver->query(sql));
            state->on = driver.get();
            state->source = driver;
        } else {
            state->source = m_texts.front();
        }
        state->textRows = true;
    } else {
        std::shared_ptr<db::Connection> source = idleSource();
        state->rows.emplace(querySource(*source, sql));
        state->on = source.get();
        state->source = source;
    }
    if (state->scan) {
        state->names = state->scan->names();
    } else {
        // The kinds are settled once here, so fetch() does not compare type names for every row.
        for (int i = 0; i < state->rows->columnCount(); ++i) {
            state->names << state->rows->columnName(i);
            state->kinds.push_back(kindOf(state->rows->declaredType(i)));
        }
    }
    // The first row is read before the script sees the recordset, so that EOF is right before any
    // MoveNext.
    state->fetch();
    state->bof = state->eof;
    // Registered only after the first row was read, so a statement that fails leaves no entry
    // behind.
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
    // The states closed above have given up their shares of the sources, so those do not outlive
    // these lists on a recordset's account.
    m_dbs.clear();
    m_texts.clear();
    m_password.clear();
}

// ---------------------------------------------------------------------------------------------
// Recordset

AdoRecordset::AdoRecordset(std::shared_ptr<RecordsetState> state) : m_state(std::move(state)) {}

MemberId AdoRecordset::defaultMember()
{
    // This makes rs("x") mean rs.Fields("x").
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
             // There is no object for the collection as a whole, so Fields without a name or
             // number is refused.
             if (a.count == 0)
                 throw QorxError::runtime(err::MemberNotSupported);
             // The column is looked up now, so an unknown name fails here and not when the value
             // is read. The field shares the row state and does not need the recordset object to
             // live on.
             return Value(ObjectRef(std::make_shared<AdoField>(r.shared(), r.state().column(a[0]))));
         }},
        {"MoveNext",
         [](AdoRecordset& r, Access, const ArgList&, const Value*) {
             RecordsetState& s = r.state();
             s.checkOpen();
             // Moving on from the last row is allowed and sets EOF; the move after that is the
             // error.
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

// The reference holds until the next row is read or the recordset is closed. The end is tested
// before the element is taken because `current` is empty there.
const Value& AdoField::current() const
{
    m_state->checkOpen();
    if (m_state->eof)
        adoError(ado::NoCurrentRecord);
    // `faults` is filled for text rows only, so `textRows` has to be tested before it is indexed.
    if (m_state->textRows && !m_state->faults[size_t(m_column)].isEmpty())
        throw QorxError(db::DatabaseError, QStringLiteral("Text driver"), m_state->faults[size_t(m_column)]);
    return m_state->current[size_t(m_column)];
}

Value AdoField::value() const
{
    return current();
}

BoundCall AdoField::bindCall(MemberId member, int argumentCount)
{
    // Only member 0 without arguments gets a direct call; for anything else the empty result says
    // that there is none.
    if (member != 0 || argumentCount != 0)
        return {};
    // The first function returns a copy of the value, the last a pointer to the value in the row
    // state, which saves the copy but is good only while that row is current.
    return {[](HostObject& field, const void*, const ArgList&) { return static_cast<AdoField&>(field).value(); },
            nullptr,
            [](HostObject& field, const void*) { return &static_cast<AdoField&>(field).current(); }};
}

QString AdoField::name() const
{
    // Needs no current row and no open recordset, as the names outlast both.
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
