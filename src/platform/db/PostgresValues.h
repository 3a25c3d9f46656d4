#pragma once

// The values of a PostgreSQL session's rows and statements, as texts of its protocol: a row's
// values read into what Qt's driver made of them (a variant of the same type and value), and
// values made into the texts the server reads for a statement's parameters.

#include "Database.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

#include <functional>
#include <span>
#include <vector>

struct pg_result;

namespace qorx::db {

class RepeatedTexts;

// One value of a row as the server wrote it in the text format: its bytes, a NUL after them.
struct PgField
{
    const char* bytes = "";
    int size = 0;
    bool null = true;
};
// Column `column` of row `row` of `rows`.
PgField pgField(const pg_result* rows, int row, int column);

// A value of a column of the server's type `type` as the driver read it (NULL: a null QVariant;
// whole numbers as qlonglong).
QVariant pgValue(unsigned type, const PgField& field);
// The value as pgValue(...).toString() reads it (NULL: the null text).
QString pgCellText(unsigned type, const PgField& field);
bool pgAppendText(unsigned type, const PgField& field, QString& out);
Rows::Cell pgCell(unsigned type, const PgField& field, QByteArrayView& utf8, qlonglong& number);

// How a column of a statement's rows reads as a cell, told once from its type for all its rows.
enum class PgColumn : quint8 { Text, WholeNumber, Other };
// Rows::cells of row `row`; `columns` is filled from the result's types when empty. With
// `repeated`, a text the rows gave before shares the storage of that reading.
void pgCells(const pg_result* rows, int row, int from, std::span<Rows::CellValue> out,
             std::vector<PgColumn>& columns, RepeatedTexts* repeated);
// The same of a row's `fields`, whose columns `shape` describes.
void pgCells(std::span<const PgField> fields, const pg_result* shape, int from,
             std::span<Rows::CellValue> out, std::vector<PgColumn>& columns, RepeatedTexts* repeated);

// Rows::listCells of `field`, a value of column `column` of the server's type `type`: an array of
// texts or of whole numbers in the text format ("{a,\"b c\",NULL}"), each element read as a value
// of the element type is; an element with escapes is unescaped into `unescaped` first. -1 for any
// other type, and for an array the server would not write so (more dimensions, bounds of its own).
qsizetype pgListCells(unsigned type, int column, const PgField& field, std::vector<Rows::CellValue>& out,
                      QByteArray& unescaped, RepeatedTexts* repeated);

// The texts of a statement's values (a null pointer for NULL) and what points at them.
struct PgParameters
{
    QVarLengthArray<QByteArray, 16> texts;
    QVarLengthArray<const char*, 16> pointers;
};

// False, with the reason in `refused`, for a value no parameter can carry.
bool pgParameters(const QVariantList& params, PgParameters& out, QString& refused);

// The text with its "?" marks numbered ("$1", "$2" ...) outside quotes, in UTF-8.
QByteArray numberedMarks(const QString& sql);
// The text with each "?" mark outside quotes replaced by what `mark` gives for its number (1 for
// the first), in UTF-8.
QByteArray replacedMarks(const QString& sql, const std::function<QString(int)>& mark);

// One row of COPY ... TO STDOUT in the text format (`line`, `size` bytes, its end of line included,
// a NUL after it) read into `fields`, one for each column: "\N" is NULL, and every escape the format
// has (\b \f \n \r \t \v \\, an octal or "\x" hex byte, any other character after a backslash)
// reads as the byte it stands for, so that each value is the very text the server sends for it in
// a result. A value without escapes stays in the line, which gets a NUL after each value; the
// others are written into `unescaped`, kept between rows. False when the fields do not match the
// columns.
bool pgCopyRow(char* line, int size, std::vector<PgField>& fields, QByteArray& unescaped);

} // namespace qorx::db
