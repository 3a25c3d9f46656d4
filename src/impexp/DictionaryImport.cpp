#include "DictionaryImport.h"

#include "ExportFormat.h"
#include "FileSystem.h"
#include "ImportErrors.h"
#include "ImportFile.h"
#include "QorxError.h"
#include "RecordWriters.h"
#include "RepositorySchema.h"
#include "db/BulkLoader.h"
#include "db/Database.h"

#include <algorithm>
#include <climits>
#include <limits>

namespace qorx::impexp {

namespace {

void checkCode(const QString& code)
{
    if (!fs::isSafeNamePart(code) || code.contains(QLatin1String("..")))
        throw QorxError(
            err::InvalidCall, code,
            QStringLiteral("Invalid procedure call or argument: the application code \"%1\" cannot be "
                           "part of a file name")
                .arg(code));
}

// "column = ?" with its value, or "column is null": bulk-load files read an empty value as NULL.
void condition(QStringList& where, QVariantList& values, const char* column, const QVariant& value)
{
    if (value.isNull()) {
        where << QLatin1String(column) + QStringLiteral(" is null");
    } else {
        where << QLatin1String(column) + QStringLiteral(" = ?");
        values << value;
    }
}

// Whether a value is a whole number as the export writes one (digits, a minus sign before them)
// within the 32 bits of an integer column. Each engine reads other texts its own way (SQLite
// keeps "abc" as text, PostgreSQL refuses it), so the import refuses them on both.
bool isWholeNumber(QByteArrayView value, qint64 least)
{
    const bool negative = value.startsWith('-');
    const QByteArrayView digits = negative ? value.sliced(1) : value;
    if (digits.isEmpty() || digits.size() > 10)
        return false;
    qint64 number = 0;
    for (const char d : digits) {
        if (d < '0' || d > '9')
            return false;
        number = number * 10 + (d - '0');
    }
    if (negative)
        number = -number;
    return number >= least && number <= std::numeric_limits<qint32>::max();
}

// A column of whole numbers of a dictionary table. A field's number orders the fields of its
// table and is never left empty or below 0; the other numbers may be empty (NULL).
struct NumberColumn
{
    qsizetype index;
    QString name;
    bool fieldNumber;
};

std::vector<NumberColumn> numberColumns(const schema::Table& t)
{
    std::vector<NumberColumn> out;
    for (size_t i = 0; i < t.columns.size(); ++i)
        if (t.columns[i].type == schema::ColumnType::Integer)
            out.push_back(
                {qsizetype(i), t.columns[i].name,
                 t.name == QLatin1String("zqddi150") && t.columns[i].name == QLatin1String("fdno")});
    return out;
}

// Reads a dictionary file through before it is bulk-loaded and refuses, naming file and line,
// what no export writes: a file cut short (a last line without its line end, fewer lines than the
// log counts), a line with another number of values than the table has columns, a row of another
// application than the file's, a second header or source row of the application (zqddi100,
// zqddi101 hold one row per application), and a value of a number column that is no whole number
// of the column. Other tables may hold rows that agree in every value (the tables have no key),
// and such rows travel as they stand.
void checkDictionaryFile(const QString& folder, const QString& name, const QString& table, const QString& code)
{
    const schema::Table* t = schema::findTable(table);
    const qsizetype columns = qsizetype(t->columns.size());
    const bool oneRow = table == QLatin1String("zqddi100") || table == QLatin1String("zqddi101");
    const std::vector<NumberColumn> numbers = numberColumns(*t);
    ImportFile file(folder, name);
    auto refuse = [&](const QString& why) {
        return QorxError(InvalidFileFormat, name,
                         QStringLiteral("Invalid file format: %1 line %2 %3").arg(name).arg(file.line()).arg(why));
    };
    const char separator = char(format::FieldSeparator.unicode());
    while (!file.atEnd()) {
        // Counted on the line's bytes: the values themselves are the bulk load's to read.
        const QByteArrayView line = file.nextBytes();
        const qsizetype values = std::count(line.begin(), line.end(), separator) + 1;
        if (values != columns)
            throw refuse(QStringLiteral("has %1 values where %2 are due").arg(values).arg(columns));
        const qsizetype end = line.indexOf(separator);
        const QLatin1StringView first(line.first(end < 0 ? line.size() : end));
        if (first != code)
            throw refuse(QStringLiteral("holds a row of application \"%1\", not of %2").arg(first, code));
        if (oneRow && file.line() > 1)
            throw refuse(QStringLiteral("is a second %1 row of application %2").arg(table, code));
        if (numbers.empty())
            continue;
        qsizetype column = 0;
        qsizetype from = 0;
        for (const NumberColumn& n : numbers) {
            for (; column < n.index; ++column)
                from = line.indexOf(separator, from) + 1;
            const qsizetype to = line.indexOf(separator, from);
            const QByteArrayView value = line.sliced(from, (to < 0 ? line.size() : to) - from);
            if (n.fieldNumber ? !isWholeNumber(value, 0) : !value.isEmpty() && !isWholeNumber(value, INT_MIN))
                throw refuse(QStringLiteral("holds %1 \"%2\" where %3 is due")
                                 .arg(n.name, QString::fromLatin1(value),
                                      n.fieldNumber
                                          ? QStringLiteral("a field number from 0 to 2147483647")
                                          : QStringLiteral(
                                                "a whole number from -2147483648 to 2147483647 or nothing")));
        }
    }
    file.checkRecordCount();
}

} // namespace

void loadApplicationDictionary(db::Connection& db, const QString& folder, const QString& code,
                               const FileLoaded& loaded)
{
    checkCode(code);
    db::BulkLoadOptions options;
    options.separator = QString(format::FieldSeparator);
    for (const char* table : format::DictionaryTables) {
        const QString name = format::dictionaryFileName(QString::fromLatin1(table), code);
        const QString path = folderFile(folder, name);
        if (path.isEmpty()) {
            // An application without a target-ERP dictionary has no zqddi140..230 files, one
            // without legacy tables no zqlgy files; its header row is always there.
            if (qstrcmp(table, "zqddi100") == 0)
                throw QorxError(err::FileNotFound, name,
                                runtimeErrorText(err::FileNotFound) + QStringLiteral(": ") + name);
            continue;
        }
        checkDictionaryFile(folder, name, QString::fromLatin1(table), code);
        tell(loaded, name, db::bulkLoad(db, QString::fromLatin1(table), path, options).rowsLoaded);
    }
}

void deleteApplicationDictionary(db::Connection& db, const QString& code)
{
    for (const char* table : format::DictionaryTables)
        db.exec(QStringLiteral("delete from %1 where appl = ?").arg(QLatin1String(table)), {code});
}

void loadConversionCodes(db::Connection& db, const QString& folder, bool replace, const FileLoaded& loaded)
{
    if (folderFile(folder, format::Zqlgy115File).isEmpty())
        return;
    ImportFile file(folder, format::Zqlgy115File);
    db::Statement insert =
        db.prepare(QStringLiteral("insert into zqlgy115 (code, dsca, ival, oval) values ") + marks(4));
    constexpr qsizetype columns = std::size(format::FlatCodeColumns);
    qint64 rows = 0;
    while (!file.atEnd()) {
        const QStringList v = file.next().split(format::FieldSeparator);
        if (v.size() != columns)
            throw QorxError(InvalidFileFormat, file.name(),
                            QStringLiteral("Invalid file format: %1 line %2 has %3 values where %4 are due")
                                .arg(file.name())
                                .arg(file.line())
                                .arg(v.size())
                                .arg(columns));
        QVariantList row;
        for (const QString& value : v)
            row << (value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value));
        QStringList where;
        QVariantList key;
        condition(where, key, "code", row[0]);
        condition(where, key, "ival", row[2]);
        const QString pair = QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
        if (db.scalar(QStringLiteral("select count(*) from zqlgy115") + pair, key).toLongLong() > 0) {
            if (!replace)
                continue;
            db.exec(QStringLiteral("delete from zqlgy115") + pair, key);
        }
        insert.exec(row);
        ++rows;
    }
    file.checkRecordCount();
    tell(loaded, file.name(), rows);
}

} // namespace qorx::impexp
