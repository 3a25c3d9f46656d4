/*
 * Answers a script's SELECT statements over flat files described by a Schema.ini. A plain column
 * list from one file can be read straight into script values by scan() and TextScan. Other SQL
 * goes through query() to an in-memory SQLite connection, where a file named once is a virtual
 * table read anew by each scan, and the files of a query with several names are copied into real
 * tables. Both kinds of table take their values from storedValue, so a faulty field travels as
 * marked text; TextScan reports it beside the values instead.
 */
#include "TextDriver.h"

#include "DataSources.h"
#include "DateText.h"
#include "FileSystem.h"
#include "QorxError.h"
#include "TextStream.h"
#include "Value.h"
#include "ValueOps.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace qorx::script {

namespace {

const QString kSource = QStringLiteral("Text driver");

[[noreturn]] void fail(const QString& message)
{
    throw QorxError(db::DatabaseError, kSource, message);
}

// A quote inside the name is doubled, so a"b becomes "a""b" and cannot end the identifier early;
// connectTable undoes this for its argument.
QString quoted(const QString& identifier)
{
    QString q = identifier;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

const char* typeWord(TextColumn::Type t)
{
    switch (t) {
    case TextColumn::Type::Bit: return "Bit";
    case TextColumn::Type::Byte: return "Byte";
    case TextColumn::Type::Short: return "Short";
    case TextColumn::Type::Long: return "Long";
    case TextColumn::Type::Currency: return "Currency";
    case TextColumn::Type::Single: return "Single";
    case TextColumn::Type::Double: return "Double";
    case TextColumn::Type::Datetime: return "Datetime";
    case TextColumn::Type::Text: return "Text";
    case TextColumn::Type::Memo: return "Memo";
    }
    return "";
}

// The value a field gives its column, or nothing when it is not of the column's type.
std::optional<QVariant> typed(const QString& text, TextColumn::Type type)
{
    // Blanks around numbers, dates and Booleans are ignored, but the text types below return the
    // untrimmed field.
    const QString t = text.trimmed();
    switch (type) {
    case TextColumn::Type::Text:
    case TextColumn::Type::Memo: return QVariant(text);
    case TextColumn::Type::Bit: {
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return QVariant(1);
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
            return QVariant(0);
        bool ok = false;
        // A whole number other than 0 counts as true, so "-1" gives 1; "2.5" is no whole number
        // and gives nothing.
        const qlonglong n = t.toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n != 0 ? 1 : 0)) : std::nullopt;
    }
    case TextColumn::Type::Byte:
    case TextColumn::Type::Short:
    case TextColumn::Type::Long: {
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        // The limits are those of the declared type, not of SQLite's 64-bit INTEGER: "256" is
        // refused for a Byte and "40000" for a Short.
        const qlonglong lo = type == TextColumn::Type::Byte ? 0 : type == TextColumn::Type::Short ? -32768 : std::numeric_limits<qint32>::min();
        const qlonglong hi = type == TextColumn::Type::Byte ? 255 : type == TextColumn::Type::Short ? 32767 : std::numeric_limits<qint32>::max();
        if (!ok || n < lo || n > hi)
            return std::nullopt;
        return QVariant(n);
    }
    case TextColumn::Type::Currency:
    case TextColumn::Type::Single:
    case TextColumn::Type::Double: {
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return QVariant(d);
    }
    case TextColumn::Type::Datetime:
        try {
            const DateTimeValue v = readDateTime(t);
            // Year first and zero-padded, so that SQLite's comparison of the stored texts puts
            // them in date order.
            return QVariant(v.date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
                            v.time.toString(QStringLiteral("hh:mm:ss")));
        } catch (const QorxError&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

QString tooManyFields(const QString& file, int line, size_t fields, size_t columns)
{
    return QStringLiteral("%1 line %2: %3 fields, the schema declares %4 columns").arg(file).arg(line).arg(fields).arg(columns);
}

QString notOfItsType(const QString& file, int line, size_t column, const TextColumn& c, const QString& text)
{
    return QStringLiteral("%1 line %2, column %3 (%4): '%5' is not a %6 value")
        .arg(file).arg(line).arg(column + 1)
        .arg(c.name, text, QLatin1String(typeWord(c.type)));
}

// What column c of a record holds in the driver's tables. A line the script skips (NSKP: a title
// line) is never read, so its faults are kept in its values and raised only when the script
// reads one of them.
QVariant storedValue(const std::vector<TextField>& fields, size_t c, const TextFileSchema& schema, const QString& shownName,
                     int line)
{
    const size_t columns = schema.columns.size();
    // With too many fields it is unclear which one belongs to which column, so every column of the
    // line gives the fault.
    if (fields.size() > columns)
        return TextDriver::badValue(tooManyFields(shownName, line, fields.size(), columns));
    // A line may be shorter than the schema; the missing columns are NULL and no fault.
    if (c >= fields.size() || !fields[c])
        return QVariant();
    const std::optional<QVariant> v = typed(*fields[c], schema.columns[c].type);
    return v ? *v : TextDriver::badValue(notOfItsType(shownName, line, c, schema.columns[c], *fields[c]));
}

// The text driver's virtual table: the rows of one flat file, read from the file by each scan of
// a query, so that a query that filters or sorts one file never holds more of it than SQLite
// itself keeps. Its values are those storedValue gives the loaded tables.
struct FileTable : sqlite3_vtab
{
    QString path;
    QString shownName;
    TextFileSchema schema;
};

struct FileCursor : sqlite3_vtab_cursor
{
    std::unique_ptr<TextFileReader> reader;
    std::vector<TextField> fields;
    int line = 0;
    sqlite3_int64 row = 0;
    bool atEnd = true;
};

int tableError(sqlite3_vtab* table, const QString& message)
{
    // SQLite frees zErrMsg itself, so the text must come from its own allocator and an earlier
    // message is released first. The "%s" keeps a percent sign in the message from being read as a
    // format.
    sqlite3_free(table->zErrMsg);
    table->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
    return SQLITE_ERROR;
}

int connectTable(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** error)
{
    // This is the driver's m_files, handed over when attach() registers the module; the entry must
    // be in it before the create statement runs.
    auto* files = static_cast<std::map<QString, TextDriver::File>*>(aux);
    // The argument is the file's key as the driver quoted it.
    QString key = argc > 3 ? QString::fromUtf8(argv[3]).toLower() : QString();
    // Takes off the quotes that attach() put on and halves the doubled ones inside, which gives
    // back the lower-case key of the map.
    if (key.size() >= 2 && key.startsWith(QLatin1Char('"')) && key.endsWith(QLatin1Char('"')))
        key = key.mid(1, key.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    const auto file = files->find(key);
    if (file == files->end()) {
        *error = sqlite3_mprintf("no flat file is known as %s", argc > 3 ? argv[3] : "");
        return SQLITE_ERROR;
    }
    QStringList definitions;
    for (const TextColumn& c : file->second.schema.columns)
        definitions << quoted(c.name) + QLatin1Char(' ') + TextDriver::storageType(c.type);
    // The column order declared here is the schema's, so the column number SQLite later passes to
    // columnValue is also the index of the field.
    const int rc = sqlite3_declare_vtab(db, QStringLiteral("create table x (%1)").arg(definitions.join(QStringLiteral(", "))).toUtf8().constData());
    if (rc != SQLITE_OK)
        return rc;
    auto* table = new FileTable();
    table->path = file->second.path;
    table->shownName = QFileInfo(file->second.path).fileName();
    // The table keeps its own copy of the path and schema, so its scans do not depend on the map
    // entry after this.
    table->schema = file->second.schema;
    *out = table;
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab*, sqlite3_index_info* info)
{
    // Every scan reads the file from its start: the engine filters and sorts.
    info->estimatedCost = 1e9;
    info->estimatedRows = 1000000;
    return SQLITE_OK;
}

int disconnectTable(sqlite3_vtab* table)
{
    delete static_cast<FileTable*>(table);
    return SQLITE_OK;
}

int openCursor(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = new FileCursor();
    return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<FileCursor*>(cursor);
    return SQLITE_OK;
}

int nextRow(sqlite3_vtab_cursor* c)
{
    auto* cursor = static_cast<FileCursor*>(c);
    try {
        cursor->atEnd = !cursor->reader->next(cursor->fields, cursor->line);
    } catch (const QorxError& e) {
        // Marking the end as well keeps a half-read line from being served as a row.
        cursor->atEnd = true;
        return tableError(c->pVtab, e.description());
    }
    // filterRows sets the count to 0 and then calls this, so the first row has id 1.
    ++cursor->row;
    return SQLITE_OK;
}

// SQLite may call this more than once on one cursor, for instance for the inner side of a loop.
// Each call opens a new reader at the start of the file, and it must leave the cursor on the first
// row or at the end, hence the call of nextRow.
int filterRows(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**)
{
    auto* cursor = static_cast<FileCursor*>(c);
    const auto* table = static_cast<const FileTable*>(c->pVtab);
    try {
        cursor->reader = std::make_unique<TextFileReader>(table->path, table->schema, table->shownName);
    } catch (const QorxError& e) {
        cursor->atEnd = true;
        return tableError(c->pVtab, e.description());
    }
    cursor->row = 0;
    return nextRow(c);
}

int atEnd(sqlite3_vtab_cursor* c)
{
    return static_cast<FileCursor*>(c)->atEnd ? 1 : 0;
}

int columnValue(sqlite3_vtab_cursor* c, sqlite3_context* context, int column)
{
    const auto* cursor = static_cast<const FileCursor*>(c);
    const auto* table = static_cast<const FileTable*>(c->pVtab);
    const QVariant v = storedValue(cursor->fields, size_t(column), table->schema, table->shownName, cursor->line);
    // The cases follow what storedValue can return: an invalid QVariant for NULL, int for a Bit,
    // 64-bit for whole numbers, double, and text for everything else, dates and marked faults
    // included.
    switch (v.typeId()) {
    case QMetaType::UnknownType: sqlite3_result_null(context); break;
    case QMetaType::Int:
    case QMetaType::LongLong: sqlite3_result_int64(context, v.toLongLong()); break;
    case QMetaType::Double: sqlite3_result_double(context, v.toDouble()); break;
    default: {
        const QString text = v.toString();
        // The length is given in bytes, two per UTF-16 unit, because a marked fault begins with a
        // NUL character that would otherwise end the text. SQLite must copy it, as the string dies
        // with this block.
        sqlite3_result_text16(context, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    }
    return SQLITE_OK;
}

int rowId(sqlite3_vtab_cursor* c, sqlite3_int64* id)
{
    *id = static_cast<const FileCursor*>(c)->row;
    return SQLITE_OK;
}

// Creating and connecting are the same function, as are destroying and disconnecting, because a
// table owns nothing but its FileTable: the data stays in the flat file.
const sqlite3_module kFileModule = {
    0,               // iVersion
    connectTable,    // xCreate
    connectTable,    // xConnect
    bestIndex,       // xBestIndex
    disconnectTable, // xDisconnect
    disconnectTable, // xDestroy
    openCursor,      // xOpen
    closeCursor,     // xClose
    filterRows,      // xFilter
    nextRow,         // xNext
    atEnd,           // xEof
    columnValue,     // xColumn
    rowId,           // xRowid
    nullptr,         // xUpdate: the rows only read
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The value a field gives the script, as the query of the loaded table gives it: the column's
// storage type first, then what a reader makes of it (dates and Booleans).
std::optional<Value> scriptValue(const QString& text, TextColumn::Type type)
{
    switch (type) {
    case TextColumn::Type::Text:
    case TextColumn::Type::Memo: return Value(text);
    default: break;
    }
    const std::optional<QVariant> v = typed(text, type);
    if (!v)
        return std::nullopt;
    switch (type) {
    case TextColumn::Type::Bit: return Value(v->toLongLong() != 0);
    case TextColumn::Type::Byte:
    case TextColumn::Type::Short:
    case TextColumn::Type::Long: return Value::number(v->toLongLong());
    case TextColumn::Type::Currency:
    case TextColumn::Type::Single:
    case TextColumn::Type::Double: return Value(v->toDouble());
    case TextColumn::Type::Datetime: {
        // Reads back the text typed() has just written, so the value passes through the same form
        // as one stored in a table.
        const DateTimeValue d = readDateTime(v->toString());
        return Value(ops::dateFrom(d.date, d.time));
    }
    default: return Value(v->toString());
    }
}

// The forms nearly every file writes its numbers and dates in, read straight into the value that
// scriptValue gives them: a decimal ("-12.50") and an ISO date with an optional time
// ("2003-02-11", "2003-02-11 09:30:00"). Nothing here decides that a text is bad: any other text,
// good or not, goes the general way, which reads and judges it.
class PlainText
{
public:
    explicit PlainText(const QString& text) : m_text(text.constData()), m_end(text.constData() + text.size())
    {
    }

    // Gives a value only when the whole text is an optional minus, digits, and perhaps a point
    // with digits after it. "-12.50" is copied as six characters and read as -12.5; ".5", "5." and
    // "+5" are left to the general way.
    std::optional<Value> number()
    {
        char digits[64];
        int n = 0;
        if (m_text < m_end && *m_text == QLatin1Char('-'))
            digits[n++] = '-';
        const QChar* p = m_text + n;
        // Two places of the buffer are held back, so that after the longest whole part there is
        // still room for the point and one decimal.
        const int whole = take(p, digits, n, int(sizeof digits) - 2);
        if (whole == 0)
            return std::nullopt;
        if (p < m_end && *p == QLatin1Char('.')) {
            digits[n++] = '.';
            ++p;
            if (take(p, digits, n, int(sizeof digits)) == 0)
                return std::nullopt;
        }
        if (p != m_end)
            return std::nullopt;
        double d = 0;
        // from_chars ignores the locale, so the point is the decimal sign on every system; it must
        // also use up all the copied characters.
        const auto read = std::from_chars(digits, digits + n, d);
        if (read.ec != std::errc() || read.ptr != digits + n || !std::isfinite(d))
            return std::nullopt;
        return Value(d);
    }

    std::optional<Value> date()
    {
        const QChar* p = m_text;
        int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
        if (!field(p, 4, 4, y) || !mark(p, '-') || !field(p, 1, 2, m) || !mark(p, '-') || !field(p, 1, 2, d))
            return std::nullopt;
        if (p != m_end) {
            if (!mark(p, ' ') || !field(p, 1, 2, h) || !mark(p, ':') || !field(p, 1, 2, mi))
                return std::nullopt;
            // Seconds are optional: "2003-02-11 09:30" leaves s at 0, but anything after the
            // minutes must be a colon and seconds to the end of the text.
            if (p != m_end && (!mark(p, ':') || !field(p, 1, 2, s)))
                return std::nullopt;
            if (p != m_end || h > 23 || mi > 59 || s > 59)
                return std::nullopt;
        }
        const QDate date(y, m, d);
        // A date that does not exist, such as 2003-02-30, or a year below 100 is not refused here
        // but passed on to the general way.
        if (y < 100 || !date.isValid())
            return std::nullopt;
        return Value(ops::dateFrom(date, QTime(h, mi, s)));
    }

private:
    const QChar* m_text;
    const QChar* m_end;

    static bool digit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

    // ASCII digits copied to `out` while there is room; how many.
    int take(const QChar*& p, char* out, int& n, int room) const
    {
        int count = 0;
        while (p < m_end && digit(*p)) {
            if (n >= room)
                return 0;
            out[n++] = char(p->unicode());
            ++p;
            ++count;
        }
        return count;
    }

    // Reads between least and most digits and fails when another digit follows: in "2003-021" the
    // month takes "02" and the leftover "1" makes the text not plain.
    bool field(const QChar*& p, int least, int most, int& value) const
    {
        int count = 0;
        value = 0;
        while (p < m_end && digit(*p) && count < most) {
            value = value * 10 + (p->unicode() - '0');
            ++p;
            ++count;
        }
        return count >= least && (p == m_end || !digit(*p));
    }

    bool mark(const QChar*& p, char c) const
    {
        if (p == m_end || *p != QLatin1Char(c))
            return false;
        ++p;
        return true;
    }
};

// Whole numbers and Bits have no short way and give nothing here, which sends them to scriptValue.
std::optional<Value> plainValue(const QString& text, TextColumn::Type type)
{
    switch (type) {
    case TextColumn::Type::Currency:
    case TextColumn::Type::Single:
    case TextColumn::Type::Double:
        return PlainText(text).number();
    case TextColumn::Type::Datetime:
        return PlainText(text).date();
    default:
        return std::nullopt;
    }
}

} // namespace

TextScan::TextScan(const QString& path, TextFileSchema schema, std::vector<int> columns, QStringList names)
    : m_schema(std::move(schema)), m_columns(std::move(columns)), m_names(std::move(names)),
      m_shownName(QFileInfo(path).fileName())
{
    m_reader = std::make_unique<TextFileReader>(path, m_schema, m_shownName);
    std::vector<int> sorted = m_columns;
    std::sort(sorted.begin(), sorted.end());
    // Sorting a copy brings equal indexes together. With "select a, a" both entries are 0 and
    // swapping is off, because the first swap would leave the old value in the field for the
    // second to read.
    m_swapTexts = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

TextScan::~TextScan() = default;

// Fills one value and one fault for each asked column, in the order asked. A null fault means the
// value is good; with a fault the value is Null, and the caller decides whether it matters. At the
// end of the file it returns false and leaves both lists as they were.
bool TextScan::next(std::vector<Value>& values, std::vector<QString>& faults)
{
    int line = 0;
    if (!m_reader->next(m_fields, line))
        return false;
    const size_t columns = m_schema.columns.size();
    values.resize(m_columns.size());
    // Faults are rare: only those of the row before are cleared.
    faults.resize(m_columns.size());
    for (QString& fault : faults)
        if (!fault.isNull())
            fault = QString();
    if (m_fields.size() > columns) {
        const QString fault = tooManyFields(m_shownName, line, m_fields.size(), columns);
        for (size_t i = 0; i < m_columns.size(); ++i) {
            values[i] = Value::null();
            faults[i] = fault;
        }
        // The line still counts as a row, so a faulty title line that the script skips does not
        // stop the reading.
        return true;
    }
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const size_t c = size_t(m_columns[i]);
        if (c >= m_fields.size() || !m_fields[c]) {
            values[i] = Value::null();
            continue;
        }
        const TextColumn::Type type = m_schema.columns[c].type;
        if (type == TextColumn::Type::Text || type == TextColumn::Type::Memo) {
            // The field's room and the value's are swapped where each column is read once: the
            // reader writes the next row's field into the room the value had, and no field is
            // copied twice. Else it is copied into the value's room of the row before.
            if (m_swapTexts && values[i].isString()) {
                // After this the field holds the previous row's text, so it must not be read again
                // for this row.
                std::swap(values[i].string(), *m_fields[c]);
                continue;
            }
            if (!values[i].isString() || !copyIntoRoom(values[i].string(), *m_fields[c]))
                values[i] = Value(*m_fields[c]);
            continue;
        }
        // The short way comes first and the general way judges what it leaves: " 12.5" fails the
        // first because of its blank, and scriptValue trims and accepts it. Only a refusal by the
        // second makes a fault.
        std::optional<Value> v = plainValue(*m_fields[c], type);
        if (!v)
            v = scriptValue(*m_fields[c], type);
        if (v) {
            values[i] = std::move(*v);
        } else {
            values[i] = Value::null();
            faults[i] = notOfItsType(m_shownName, line, c, m_schema.columns[c], *m_fields[c]);
        }
    }
    return true;
}

// A fault has to pass through SQLite as an ordinary column value, so it is a text with this prefix
// before the message. The NUL characters at both ends set it apart from the text of a normal
// field.
const QString TextDriver::kBadValueMark = QChar(0) + QStringLiteral("qorx-bad-value") + QChar(0);

QVariant TextDriver::badValue(const QString& message)
{
    return QVariant(kBadValueMark + message);
}

// Gives the message back for a marked value and nothing for any other, so a caller can put every
// value of a result through it.
std::optional<QString> TextDriver::badValueMessage(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    if (!text.startsWith(kBadValueMark))
        return std::nullopt;
    return text.mid(kBadValueMark.size());
}

TextDriver::TextDriver(QString folder) : m_folder(std::move(folder)) {}

TextDriver::~TextDriver() = default;

// SQLite treats these names as preferences rather than strict types, so a marked fault stays text
// even in an INTEGER or REAL column. BIT and DATETIME keep Booleans and dates apart from plain
// numbers and texts in the declaration.
QString TextDriver::storageType(TextColumn::Type type)
{
    switch (type) {
    case TextColumn::Type::Bit: return QStringLiteral("BIT");
    case TextColumn::Type::Byte:
    case TextColumn::Type::Short:
    case TextColumn::Type::Long: return QStringLiteral("INTEGER");
    case TextColumn::Type::Currency:
    case TextColumn::Type::Single:
    case TextColumn::Type::Double: return QStringLiteral("REAL");
    case TextColumn::Type::Datetime: return QStringLiteral("DATETIME");
    case TextColumn::Type::Text:
    case TextColumn::Type::Memo: return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

db::Rows TextDriver::query(const QString& sql)
{
    if (!m_db) {
        m_db = db::Connection::open(QStringLiteral("Provider=SQLite;Data Source=:memory:"));
        // The guard holds the address of m_ownWrites, so setQueryOnly can open and close it later
        // without installing it again.
        allowOnlyReads(*m_db, &m_ownWrites);
        setQueryOnly(true);
    }
    static const QRegularExpression bracket(QStringLiteral(R"(\[([^\]\r\n]+#[^\]\r\n]+)\])"));
    QStringList names;
    for (auto it = bracket.globalMatch(sql); it.hasNext();)
        names << it.next().captured(1);
    // One file named once is read by each scan of the query; a join (or a file named twice) would
    // read a file once per row of another, so those files are loaded whole.
    if (names.size() == 1) {
        if (!m_loaded.contains(names.first().toLower()))
            attach(names.first());
    } else {
        for (const QString& name : names)
            if (!m_loaded.contains(name.toLower()))
                load(name);
    }
    // An attached file is read again during this call, while a loaded one shows its content at the
    // time of loading.
    return m_db->query(sql);
}

void TextDriver::attach(const QString& bracketed)
{
    const QString key = bracketed.toLower();
    if (m_files.count(key))
        return;
    File file;
    file.path = locate(bracketed, file.schema);
    // The module is registered once for the connection and serves all files; the key in each
    // create statement tells them apart.
    if (!m_module) {
        sqlite3* h = m_db->sqliteHandle();
        if (!h || sqlite3_create_module_v2(h, "qorx_text_file", &kFileModule, &m_files, nullptr) != SQLITE_OK)
            fail(QStringLiteral("The text driver cannot read flat files as they are asked for"));
        m_module = true;
    }
    // The entry goes in before the statement because connectTable looks it up while the statement
    // runs. On failure it is taken out again, or the next query would believe the file attached.
    m_files.emplace(key, std::move(file));
    setQueryOnly(false);
    try {
        m_db->exec(QStringLiteral("create virtual table %1 using qorx_text_file(%2)").arg(quoted(bracketed), quoted(key)));
    } catch (...) {
        m_files.erase(key);
        setQueryOnly(true);
        throw;
    }
    setQueryOnly(true);
}

void TextDriver::setQueryOnly(bool on)
{
    m_ownWrites = true;
    m_db->exec(on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF"));
    m_ownWrites = !on;
}

QString TextDriver::locate(const QString& bracketed, TextFileSchema& schema) const
{
    QString fileName = bracketed;
    // The script writes the dot of a file name as "#": [cust#txt] stands for cust.txt, which is
    // then looked for in the folder without regard to case.
    fileName.replace(QLatin1Char('#'), QLatin1Char('.'));
    const QString path = fs::findNoCase(m_folder, fileName);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        fail(QStringLiteral("The file '%1' does not exist in %2").arg(fileName, m_folder));
    const QString schemaPath = fs::findNoCase(m_folder, QStringLiteral("Schema.ini"));
    if (schemaPath.isEmpty())
        fail(QStringLiteral("%1 has no Schema.ini to describe '%2'").arg(m_folder, fileName));
    schema = readSchema(readLatin1File(schemaPath), fileName, schemaPath);
    return path;
}

// Returns null when the SQL is not a bare list of columns, or "*", from one bracketed file, or
// when a listed column is not in the schema. A missing file or Schema.ini throws instead, as it
// does in query().
std::unique_ptr<TextScan> TextDriver::scan(const QString& sql)
{
    static const QRegularExpression shape(QStringLiteral(R"(^\s*select\s+(.+?)\s+from\s+\[([^\]\r\n]+#[^\]\r\n]+)\]\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QRegularExpressionMatch m = shape.match(sql);
    if (!m.hasMatch())
        return nullptr;
    QStringList listed;
    const QString list = m.captured(1).trimmed();
    if (list != QLatin1String("*")) {
        for (const QString& item : list.split(QLatin1Char(','))) {
            listed << item.trimmed();
            // An expression, an alias or "distinct a" fails the pattern because of its blanks or
            // signs. "distinct" alone would pass as a name, so it is ruled out separately.
            if (!plain.match(listed.last()).hasMatch() ||
                listed.last().compare(QLatin1String("distinct"), Qt::CaseInsensitive) == 0)
                return nullptr;
        }
    }
    TextFileSchema schema;
    const QString path = locate(m.captured(2), schema);
    std::vector<int> columns;
    QStringList names;
    // Only "*" leaves the list empty, since splitting any other text gives at least one item; it
    // stands for all columns in schema order.
    if (listed.isEmpty()) {
        for (size_t c = 0; c < schema.columns.size(); ++c) {
            columns.push_back(int(c));
            names << schema.columns[c].name;
        }
    } else {
        for (const QString& name : listed) {
            int found = -1;
            for (size_t c = 0; c < schema.columns.size() && found < 0; ++c)
                if (schema.columns[c].name.compare(name, Qt::CaseInsensitive) == 0)
                    found = int(c);
            if (found < 0)
                return nullptr; // the engine names the fault
            columns.push_back(found);
            // The column keeps the spelling of the script here, while "*" takes the names from the
            // schema.
            names << name;
        }
    }
    return std::make_unique<TextScan>(path, std::move(schema), std::move(columns), std::move(names));
}

void TextDriver::load(const QString& bracketed)
{
    TextFileSchema schema;
    const QString path = locate(bracketed, schema);
    QStringList definitions;
    for (const TextColumn& c : schema.columns)
        definitions << quoted(c.name) + QLatin1Char(' ') + storageType(c.type);
    const QString shownName = QFileInfo(path).fileName();

    setQueryOnly(false);
    try {
        // Dropping, creating and filling share one transaction, committed after the last row, so a
        // read error halfway does not leave a partly filled table committed.
        db::WriteTransaction tx(*m_db);
        // An earlier query may have attached this file as a virtual table of the same name, which
        // must go before the real table can be created.
        if (m_files.count(bracketed.toLower()))
            m_db->exec(QStringLiteral("drop table %1").arg(quoted(bracketed)));
        m_db->exec(QStringLiteral("create table %1 (%2)").arg(quoted(bracketed), definitions.join(QStringLiteral(", "))));
        TextFileReader reader(path, schema, shownName);
        std::vector<TextField> fields;
        int line = 0;
        const size_t columns = schema.columns.size();
        db::insertRows(*m_db, bracketed, int(columns), [&](QVariantList& values) {
            if (!reader.next(fields, line))
                return false;
            // Exactly one value per declared column is added, whatever the number of fields on the
            // line, to match the column count given to insertRows.
            for (size_t c = 0; c < columns; ++c)
                values << storedValue(fields, c, schema, shownName, line);
            return true;
        });
        tx.commit();
    } catch (...) {
        // The transaction object has already been destroyed when this handler runs, so writing is
        // switched off only after its cleanup.
        setQueryOnly(true);
        throw;
    }
    setQueryOnly(true);
    // The bookkeeping changes only after success: a failed load leaves the file unmarked, and the
    // next query that needs it tries again.
    m_files.erase(bracketed.toLower());
    m_loaded.insert(bracketed.toLower());
}

} // namespace qorx::script
