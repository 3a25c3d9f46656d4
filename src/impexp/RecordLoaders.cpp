#include "RecordLoaders.h"

#include "Clock.h"
#include "DateText.h"
#include "ExportFormat.h"
#include "ImportErrors.h"
#include "ImportFile.h"
#include "ProfileKeys.h"
#include "QorxError.h"
#include "RecordWriters.h"
#include "RepositorySchema.h"
#include "TaggedRecordReader.h"
#include "Vb.h"
#include "db/Database.h"

#include <QSet>

#include <cmath>
#include <ctime>
#include <span>

namespace qorx::impexp {

namespace {

// How a value read from a file becomes the value stored.
enum class Conversion {
    Text,
    // A 16-bit whole number (mprf, dnum, type, revi).
    Int16,
    // A 16-bit whole number taken down to the whole number not above it (library revisions).
    Floor16,
    // The M-script flag: a whole number, NULL when the line is empty.
    Isms,
    // pexp of a revision header: "0" and "1" are stored, anything else leaves the column NULL.
    Flag,
    // pexp of a library revision: "0" false, any other number true.
    Boolean,
    // A date in the general date form ("2/3/2026 11:00:00 AM").
    GeneralDate,
};

// The values a column of a rule row is ever saved with: a row holding another would reach the
// generators as a dump or a rule they cannot write.
struct Allowed
{
    const char* column;
    bool (*allows)(const QVariant& stored);
    // What the refusal says is due.
    const char* due;
};

bool dumpNumber(const QVariant& v)
{
    return v.toInt() >= 0;
}
bool ruleType(const QVariant& v)
{
    return v.toInt() == 0 || v.toInt() == 1;
}
// The saver writes "A"; a row of another tool may hold none.
bool ruleStatus(const QVariant& v)
{
    const QString s = v.toString();
    return s.isEmpty() || s == QLatin1String("A");
}

inline constexpr Allowed RuleValues[] = {
    {"dnum", dumpNumber, "a dump number from 0 to 32767"},
    {"type", ruleType, "a rule type 0 or 1"},
    {"stat", ruleStatus, "\"A\" or nothing"},
};

struct TableFile
{
    QLatin1String file;
    const format::RecordLayout& layout;
    ReadRules rules;
    // Columns carrying dates that the layout writes as plain tags.
    QStringList dates;
    std::span<const Allowed> allowed = {};
};

Conversion conversionOf(const schema::Table& table, const TableFile& f, const format::Line& line)
{
    const QString column = QString::fromLatin1(line.column);
    if (line.kind == format::LineKind::Date || f.dates.contains(column))
        return Conversion::GeneralDate;
    const int i = table.columnIndex(column);
    if (i < 0 || table.columns[size_t(i)].type != schema::ColumnType::Integer)
        return Conversion::Text;
    if (column == QLatin1String("isms"))
        return Conversion::Isms;
    if (column == QLatin1String("pexp"))
        return table.name == QLatin1String("zqlib105") ? Conversion::Boolean : Conversion::Flag;
    if (column == QLatin1String("revi") && table.name == QLatin1String("zqlib105"))
        return Conversion::Floor16;
    return Conversion::Int16;
}

QVariant converted(Conversion conversion, const QString& value, const QString& what)
{
    switch (conversion) {
    case Conversion::Text:
        return value;
    case Conversion::Int16:
        return int(int16Value(value, what));
    case Conversion::Floor16: {
        // Library revisions may carry a fraction, which is taken down.
        bool ok = false;
        const double number = vb::Trim(value).toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throw QorxError(err::TypeMismatch, what,
                            QStringLiteral("Type mismatch: %1 \"%2\" is not a number").arg(what, value));
        const double down = std::floor(number);
        if (down < -32768 || down > 32767)
            throw QorxError(
                err::Overflow, what,
                QStringLiteral("Overflow: %1 \"%2\" is beyond the 16-bit range").arg(what, value));
        return int(down);
    }
    case Conversion::Isms:
        return vb::Trim(value).isEmpty() ? QVariant(QMetaType::fromType<int>())
                                         : QVariant(int(int16Value(value, what)));
    case Conversion::Flag:
        if (value == QLatin1String("0") || value == QLatin1String("1"))
            return value.toInt();
        return QVariant(QMetaType::fromType<int>());
    case Conversion::Boolean:
        return int16Value(value, what) != 0 ? 1 : 0;
    case Conversion::GeneralDate: {
        if (vb::Trim(value).isEmpty())
            throw QorxError(err::TypeMismatch, what,
                            QStringLiteral("Type mismatch: %1 is empty, not a date").arg(what));
        DateTimeValue d;
        try {
            d = readDateTime(value);
        } catch (const QorxError&) {
            throw QorxError(err::TypeMismatch, what,
                            QStringLiteral("Type mismatch: %1 \"%2\" is not a date").arg(what, value));
        }
        return vb::GeneralDate(QDateTime(d.date, d.time));
    }
    }
    return value;
}

// A failure of one record, named by file and line.
QorxError atRecord(const QorxError& e, const QString& file, qint64 line)
{
    if (e.description().contains(file))
        return e;
    return QorxError(e.number(), e.source(),
                     QStringLiteral("%1 line %2: %3").arg(file).arg(line).arg(e.description()));
}

// The columns a record file fills: every layout line that carries one, in layout order.
struct Column
{
    int line;
    QString name;
    Conversion conversion;
    // Which part of the record's key the column holds (0 mprf ... 3 cust), -1 none.
    int keyPart = -1;
    const Allowed* allowed = nullptr;
};

// Raises 321, naming the value's line, when the column does not allow the value stored.
void refuseOutside(const Column& col, const QVariant& stored, const TaggedRecordReader& r)
{
    if (col.allowed && !col.allowed->allows(stored))
        throw QorxError(InvalidFileFormat, r.file().name(),
                        QStringLiteral("Invalid file format: %1: %2 \"%3\" where %4 is due")
                            .arg(r.where(r.valueLine(col.line)), col.name, r.value(col.line),
                                 QLatin1String(col.allowed->due)));
}

struct PreparedFile
{
    const schema::Table* table = nullptr;
    std::vector<Column> columns;
    int key[4] = {-1, -1, -1, -1};
};

PreparedFile prepare(const TableFile& f, const TaggedRecordReader& reader)
{
    PreparedFile p;
    p.table = schema::findTable(QString::fromLatin1(f.layout.table));
    static const char* const head[] = {"mprf", "vers", "rele", "cust"};
    for (int h = 0; h < 4; ++h)
        p.key[h] = reader.indexOf(head[h]);
    for (size_t i = 0; i < f.layout.lines.size(); ++i) {
        const format::Line& line = f.layout.lines[i];
        if (line.column) {
            Column c{int(i), QString::fromLatin1(line.column), conversionOf(*p.table, f, line)};
            for (int h = 0; h < 4; ++h)
                if (p.key[h] == c.line)
                    c.keyPart = h;
            for (const Allowed& a : f.allowed)
                if (c.name == QLatin1String(a.column))
                    c.allowed = &a;
            p.columns.push_back(std::move(c));
        }
    }
    return p;
}

// The record's key as the folder holds it, and the key it is stored under.
ProfileKey storedKey(const LoaderContext& c, const TaggedRecordReader& r, const PreparedFile& p,
                     bool* replaced = nullptr)
{
    const QString file = r.file().name();
    ProfileKey k;
    k.number = profileNumberValue(r.value(p.key[0]), QStringLiteral("mprf"));
    k.vers = r.value(p.key[1]);
    k.rele = r.value(p.key[2]);
    k.cust = r.value(p.key[3]);
    return c.keys.map(k, file, r.recordLine(), replaced);
}

// The keys of a file's records, stored as storedKey stores them. The records of a file come
// profile by profile, so the last record's key is kept and used again while the next record
// carries the same four values.
class RecordKeys
{
public:
    RecordKeys(const LoaderContext& c, const PreparedFile& p) : m_context(c), m_file(p) {}

    const ProfileKey& of(const TaggedRecordReader& r)
    {
        bool same = m_known;
        for (int h = 0; h < 4 && same; ++h)
            same = r.value(m_file.key[h]) == m_values[h];
        if (!same) {
            m_known = false;
            m_key = storedKey(m_context, r, m_file);
            for (int h = 0; h < 4; ++h)
                m_values[h] = r.value(m_file.key[h]);
            m_parts[0] = int(m_key.number);
            m_parts[1] = nonNull(m_key.vers);
            m_parts[2] = nonNull(m_key.rele);
            m_parts[3] = nonNull(m_key.cust);
            ++m_generation;
            m_known = true;
        }
        return m_key;
    }
    // The stored key's parts as bound (0 mprf ... 3 cust), of the key `of` gave last.
    const QVariant* parts() const { return m_parts; }
    // Counts the keys `of` has made: the parts stay the same while it does not change.
    quint64 generation() const { return m_generation; }

private:
    const LoaderContext& m_context;
    const PreparedFile& m_file;
    bool m_known = false;
    QString m_values[4];
    ProfileKey m_key;
    QVariant m_parts[4];
    quint64 m_generation = 0;
};

// The lusr/ldat stamp of a stored header: the text of the time changes once a second, and is
// made again only then. The system's clock is asked for its second first: the local time behind
// the text reads the time zone anew each time it is made (a file-system call per header).
class Stamp
{
public:
    const QString& text()
    {
        if (!Clock::isSet()) {
            timespec system{};
            clock_gettime(CLOCK_REALTIME, &system);
            if (!m_text.isNull() && system.tv_sec == m_systemSecond)
                return m_text;
            m_systemSecond = system.tv_sec;
        }
        const QDateTime now = Clock::now();
        const QDate date = now.date();
        const QTime time = now.time();
        const int second = time.hour() * 3600 + time.minute() * 60 + time.second();
        if (m_text.isNull() || date != m_date || second != m_second) {
            m_text = vb::GeneralDate(QDateTime(date, time));
            m_date = date;
            m_second = second;
        }
        return m_text;
    }

private:
    QString m_text;
    QDate m_date;
    int m_second = -1;
    time_t m_systemSecond = -1;
};

QVariant keyValue(const ProfileKey& k, int part)
{
    switch (part) {
    case 0:
        return int(k.number);
    case 1:
        return nonNull(k.vers);
    case 2:
        return nonNull(k.rele);
    default:
        return nonNull(k.cust);
    }
}

// The values of the record's columns in PreparedFile order, the key replaced.
void recordValues(const TaggedRecordReader& r, const PreparedFile& p, const ProfileKey& key,
                  QVariantList& out)
{
    out.clear();
    for (const Column& col : p.columns)
        out << (col.keyPart >= 0 ? keyValue(key, col.keyPart)
                                 : converted(col.conversion, r.value(col.line), col.name));
}

// The values of one file's records in PreparedFile order, the key replaced, then `extra` values
// set by the caller. The records of a file repeat most values, and the reader keeps the text of a
// line that equals the line before: a column whose text is still the very text the row was made
// from (the row holds it, so it cannot have changed) keeps its value, conversion and all.
class RecordRow
{
public:
    RecordRow(const PreparedFile& p, qsizetype extra)
        : m_file(p), m_sources(p.columns.size()), m_values(qsizetype(p.columns.size()) + extra)
    {
    }

    const QVariantList& values(const TaggedRecordReader& r, const RecordKeys& keys)
    {
        const bool sameKey = m_made && keys.generation() == m_keyGeneration;
        for (size_t i = 0; i < m_file.columns.size(); ++i) {
            const Column& col = m_file.columns[i];
            if (col.keyPart >= 0) {
                if (!sameKey)
                    m_values[qsizetype(i)] = keys.parts()[col.keyPart];
                continue;
            }
            const QString& text = r.value(col.line);
            QString& source = m_sources[i];
            if (m_made && text.constData() == source.constData() && text.size() == source.size())
                continue;
            m_values[qsizetype(i)] =
                col.conversion == Conversion::Text ? QVariant(text) : converted(col.conversion, text, col.name);
            refuseOutside(col, m_values[qsizetype(i)], r);
            source = text;
        }
        m_keyGeneration = keys.generation();
        m_made = true;
        return m_values;
    }
    // The caller's values behind the columns.
    void setExtra(qsizetype n, const QString& value)
    {
        QVariant& v = m_values[qsizetype(m_file.columns.size()) + n];
        const QString* held =
            v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData()) : nullptr;
        if (!held || held->constData() != value.constData() || held->size() != value.size())
            v = value;
    }
    const QVariantList& values() const { return m_values; }

private:
    const PreparedFile& m_file;
    std::vector<QString> m_sources;
    QVariantList m_values;
    quint64 m_keyGeneration = 0;
    bool m_made = false;
};

QStringList columnNames(const PreparedFile& p)
{
    QStringList names;
    for (const Column& c : p.columns)
        names << c.name;
    return names;
}

// A failure of a batch of records, named by file and the lines its records begin on.
QorxError atRecords(const QorxError& e, const QString& file, qint64 first, qint64 last)
{
    if (first == last)
        return atRecord(e, file, first);
    if (e.description().contains(file))
        return e;
    return QorxError(e.number(), e.source(),
                     QStringLiteral("%1 records of lines %2 to %3: %4").arg(file).arg(first).arg(last).arg(e.description()));
}

// The objects whose headers Zqmap120.dat holds, by the key they are stored under and their
// table code as stored: a query, rule or function record of any other object would be stored as
// a part of no object.
class ObjectHeaders
{
public:
    enum class Use {
        // The file's records are not parts of an object.
        None,
        // The file holds the headers.
        Add,
        // Each record of the file is a part of an object whose header the folder holds.
        Require,
    };

    // Takes the record's object as the reader holds it, `key` being the key it is stored under.
    void add(const ProfileKey& key, const TaggedRecordReader& r, const int code[3])
    {
        m_objects.insert(objectText(key, r, code));
    }

    // Refuses (5) a record of an object whose header the folder does not hold. The records of an
    // object come one after another, so an object found is remembered until the next differs.
    void require(const ProfileKey& key, const TaggedRecordReader& r, const int code[3],
                 const int folderKey[4])
    {
        if (m_found && key == m_lastKey && r.value(code[0]) == m_lastCode[0] &&
            r.value(code[1]) == m_lastCode[1] && r.value(code[2]) == m_lastCode[2])
            return;
        if (!m_objects.contains(objectText(key, r, code))) {
            QStringList parts;
            for (int h = 0; h < 4; ++h)
                parts << r.value(folderKey[h]);
            throw QorxError(err::InvalidCall, r.file().name(),
                            QStringLiteral("the record's object %1 of profile key %2 has no header in %3")
                                .arg(r.value(code[0]) + r.value(code[1]) + r.value(code[2]),
                                     parts.join(QLatin1Char('_')), QString(format::Zqmap120File)));
        }
        m_found = true;
        m_lastKey = key;
        for (int i = 0; i < 3; ++i)
            m_lastCode[i] = r.value(code[i]);
    }

private:
    QString objectText(const ProfileKey& key, const TaggedRecordReader& r, const int code[3])
    {
        // The records of a file come profile by profile: the key's text is made once for them.
        if (!m_keyTextMade || !(key == m_textKey)) {
            m_keyText = key.text();
            m_textKey = key;
            m_keyTextMade = true;
        }
        const QString& a = r.value(code[0]);
        const QString& b = r.value(code[1]);
        const QString& c = r.value(code[2]);
        const QChar sep = format::FieldSeparator;
        QString text;
        text.reserve(m_keyText.size() + a.size() + b.size() + c.size() + 3);
        text += m_keyText;
        text += sep;
        text += a;
        text += sep;
        text += b;
        text += sep;
        text += c;
        return text;
    }

    QSet<QString> m_objects;
    bool m_keyTextMade = false;
    ProfileKey m_textKey;
    QString m_keyText;
    bool m_found = false;
    ProfileKey m_lastKey;
    QString m_lastCode[3];
};

// Stores every record of a file through batched inserts. `stamped` adds lusr and ldat.
void loadTableFile(const LoaderContext& c, const TableFile& f, bool stamped, ObjectHeaders* objects = nullptr,
                   ObjectHeaders::Use use = ObjectHeaders::Use::None)
{
    ImportFile file(c.folder, f.file);
    TaggedRecordReader reader(file, f.layout, f.rules);
    const PreparedFile p = prepare(f, reader);
    const int code[3] = {reader.indexOf("tcpac"), reader.indexOf("tcmod"), reader.indexOf("tflno")};
    QStringList names = columnNames(p);
    if (stamped)
        names << QStringLiteral("lusr") << QStringLiteral("ldat");
    db::BatchInsert insert(c.db, p.table->name, names);
    // Nothing else is sent on the connection while the file is read.
    insert.sendAsAdded();
    RecordKeys keys(c, p);
    Stamp stamp;
    const QString user = c.lastModifiedUser.isNull() ? QStringLiteral("") : c.lastModifiedUser;
    RecordRow row(p, stamped ? 2 : 0);
    qint64 rows = 0;
    // The lines the records not yet sent begin on: a refused record is named by its own line.
    std::vector<qint64> batchLines;
    const auto send = [&](auto&& step) {
        try {
            step();
        } catch (const QorxError& e) {
            const int refused = insert.refusedRow();
            if (refused >= 0 && size_t(refused) < batchLines.size())
                throw atRecord(e, file.name(), batchLines[size_t(refused)]);
            throw atRecords(e, file.name(), batchLines.empty() ? reader.recordLine() : batchLines.front(),
                            batchLines.empty() ? reader.recordLine() : batchLines.back());
        }
    };
    for (;;) {
        try {
            if (!reader.next())
                break;
            const ProfileKey& key = keys.of(reader);
            if (use == ObjectHeaders::Use::Add)
                objects->add(key, reader, code);
            else if (use == ObjectHeaders::Use::Require)
                objects->require(key, reader, code, p.key);
            row.values(reader, keys);
            if (stamped) {
                // As the mapping-object saver stamps a saved header.
                row.setExtra(0, user);
                row.setExtra(1, stamp.text());
            }
        } catch (const QorxError& e) {
            throw atRecord(e, file.name(), reader.recordLine());
        }
        if (insert.pending() == 0)
            batchLines.clear();
        batchLines.push_back(reader.recordLine());
        send([&] { insert.add(row.values()); });
        ++rows;
    }
    send([&] { insert.flush(); });
    tell(c.loaded, file.name(), rows);
}

} // namespace

void loadMappingRecords(const LoaderContext& c)
{
    using RunOn = ReadRules::RunOn;
    using Use = ObjectHeaders::Use;
    ObjectHeaders objects;
    loadTableFile(c,
                  {format::Zqmap120File,
                   format::Mo,
                   {.trimmed = {"stat", "stbl"},
                    .fromFirstText = {"prtx"},
                    .runOn = RunOn::FirstLineTrimmed,
                    .runOnColumn = format::Mo.runOnColumn,
                    .runOnStop = format::Mo.runOnStop,
                    .taggedIsms = true},
                   {}},
                  true, &objects, Use::Add);
    loadTableFile(c,
                  {format::Zqmap130File, format::Qry, {.trimmed = {"icod"}, .fromFirstText = {"qury"}}, {}},
                  false, &objects, Use::Require);
    loadTableFile(c,
                  {format::Zqmap140File,
                   format::Dmp,
                   {.trimmed = {"type", "stat"}, .required = {"fdnm"}},
                   {},
                   RuleValues},
                  false, &objects, Use::Require);
    loadTableFile(c, {format::Zqmap160File, format::Func160, {}, {}}, false, &objects, Use::Require);
    loadTableFile(c, {format::MultiZqmap170File, format::Mscripts170, {}, {}}, false);
}

void loadRevisions(const LoaderContext& c)
{
    using RunOn = ReadRules::RunOn;
    loadTableFile(c, {format::Zqmap110File, format::Scm110, {}, {}}, false);
    loadTableFile(c,
                  {format::Zqmap125File,
                   format::Scm125,
                   {.trimmed = {"logn", "csta", "stbl"},
                    .runOn = RunOn::WholeTrimmed,
                    .runOnColumn = format::Scm125.runOnColumn,
                    .runOnStop = format::Scm125.runOnStop},
                   {}},
                  false);
    loadTableFile(c, {format::Zqmap135File, format::Scm135, {.trimmed = {"icod"}}, {}}, false);
    loadTableFile(c,
                  {format::Zqmap145File,
                   format::Scm145,
                   {.trimmed = {"logn", "stat", "csta"}, .required = {"fdnm"}},
                   {},
                   RuleValues},
                  false);
    loadTableFile(c, {format::Zqmap165File, format::Scm165, {.trimmed = {"logn", "csta"}}, {}}, false);
    loadTableFile(c, {format::MultiZqmap175File, format::Mscripts175, {.trimmed = {"logn"}}, {}}, false);
}

void loadDevelopmentVrcs(const LoaderContext& c)
{
    ImportFile file(c.folder, format::Zqmap105File);
    db::Statement insert = c.db.prepare(
        QStringLiteral("insert into zqmap105 (mprf, vers, rele, cust, dver, drel, dcus) values ") + marks(7));
    constexpr qsizetype columns = std::size(format::FlatDevelopmentColumns);
    qint64 rows = 0;
    while (!file.atEnd()) {
        const QStringList v = file.next().split(format::FieldSeparator);
        try {
            if (v.size() < columns)
                throw QorxError(InvalidFileFormat, file.name(),
                                QStringLiteral("Invalid file format: %1 values where %2 are due")
                                    .arg(v.size())
                                    .arg(columns));
            ProfileKey k;
            k.number = profileNumberValue(v[0], QStringLiteral("mprf"));
            k.vers = v[1];
            k.rele = v[2];
            k.cust = v[3];
            bool replaced = false;
            const ProfileKey to = c.keys.map(k, file.name(), file.line(), &replaced);
            // A checked-out copy's version follows its profile's new version.
            const QString dver = replaced ? QStringLiteral("D") + to.vers.mid(1) : v[4];
            insert.exec({int(to.number), nonNull(to.vers), nonNull(to.rele), nonNull(to.cust), nonNull(dver),
                         nonNull(v[5]), nonNull(v[6])});
            ++rows;
        } catch (const QorxError& e) {
            throw atRecord(e, file.name(), file.line());
        }
    }
    file.checkRecordCount();
    tell(c.loaded, file.name(), rows);
}

void loadGlobalFunctions(db::Connection& db, const QString& folder, const FileLoaded& loaded)
{
    ImportFile file(folder, format::Zqmap150File);
    TaggedRecordReader reader(file, format::GlobalFunction, {});
    db::Statement insert =
        db.prepare(QStringLiteral("insert into zqmap150 (func, defn, help) values ") + marks(3));
    qint64 rows = 0;
    for (;;) {
        try {
            if (!reader.next())
                break;
            const QString& name = reader.value(0);
            // A function is known by its name: without one it cannot be added.
            if (name.isEmpty())
                continue;
            if (db.scalar(QStringLiteral("select count(*) from zqmap150 where func = ?"), {name})
                    .toLongLong() > 0)
                continue;
            insert.exec({name, reader.value(1), reader.value(2)});
            ++rows;
        } catch (const QorxError& e) {
            throw atRecord(e, file.name(), reader.recordLine());
        }
    }
    tell(loaded, file.name(), rows);
}

namespace {

// One library file: the record is looked up by its key (and revision); a row found gets the
// record's other columns, else the record is inserted.
void loadLibraryFile(const LoaderContext& c, const TableFile& f, const QStringList& lookupColumns)
{
    ImportFile file(c.folder, f.file);
    TaggedRecordReader reader(file, f.layout, f.rules);
    const PreparedFile p = prepare(f, reader);
    const QStringList names = columnNames(p);
    QStringList where;
    QStringList sets;
    for (const QString& n : names)
        (lookupColumns.contains(n) ? where : sets) << n + QStringLiteral(" = ?");
    const QString condition = QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    const QString lookup = QStringLiteral("select count(*) from ") + p.table->name + condition;
    db::Statement update = c.db.prepare(QStringLiteral("update ") + p.table->name + QStringLiteral(" set ") +
                                        sets.join(QStringLiteral(", ")) + condition);
    db::Statement insert =
        c.db.prepare(QStringLiteral("insert into ") + p.table->name + QStringLiteral(" (") +
                     names.join(QStringLiteral(", ")) + QStringLiteral(") values ") + marks(names.size()));
    QVariantList values;
    qint64 rows = 0;
    for (;;) {
        try {
            if (!reader.next())
                break;
            recordValues(reader, p, storedKey(c, reader, p), values);
            QVariantList keyValues;
            QVariantList setValues;
            for (qsizetype i = 0; i < names.size(); ++i)
                (lookupColumns.contains(names[i]) ? keyValues : setValues) << values[i];
            if (c.db.scalar(lookup, keyValues).toLongLong() > 0)
                update.exec(setValues + keyValues);
            else
                insert.exec(values);
            ++rows;
        } catch (const QorxError& e) {
            throw atRecord(e, file.name(), reader.recordLine());
        }
    }
    tell(c.loaded, file.name(), rows);
}

} // namespace

void loadLibrary(const LoaderContext& c, bool revisions)
{
    const QStringList key = {"mprf", "vers", "rele", "cust", "fnam"};
    loadLibraryFile(c, {format::Zqlib100File, format::Lib100, {.trimmed = {"stat"}}, {"ldat"}}, key);
    if (revisions)
        loadLibraryFile(c, {format::Zqlib105File, format::Lib105, {}, {"cdat"}}, key + QStringList{"revi"});
}

} // namespace qorx::impexp
