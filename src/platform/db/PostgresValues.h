#pragma once

// The values of a PostgreSQL session's rows and statements, as texts of its protocol: a row's
// values read into what Qt's driver made of them (a variant of the same type and value), and
// values made into the texts the server reads for a statement's parameters.

#include "Database.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>
#include <QVariant>

#include <span>
#include <vector>

struct pg_result;

namespace qorx::db {

// A column of row `row` of `rows` as the driver read it (NULL: a null QVariant; whole numbers as
// qlonglong).
QVariant pgValue(const pg_result* rows, int row, int column);
// The column as value(column).toString() reads it (NULL: the null text).
QString pgCellText(const pg_result* rows, int row, int column);
bool pgAppendText(const pg_result* rows, int row, int column, QString& out);
Rows::Cell pgCell(const pg_result* rows, int row, int column, QByteArrayView& utf8, qlonglong& number);

// How a column of a statement's rows reads as a cell, told once from its type for all its rows.
enum class PgColumn : quint8 { Text, WholeNumber, Other };
// Rows::cells of row `row`; `columns` is filled from the result's types when empty.
void pgCells(const pg_result* rows, int row, int from, std::span<Rows::CellValue> out,
             std::vector<PgColumn>& columns);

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

} // namespace qorx::db
