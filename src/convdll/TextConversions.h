#pragma once

#include <QString>

// Field conversions that generated legacy scripts call record by record. Characters 0-255 are
// the Latin-1 characters, so that a data file written as Latin-1 carries exactly that byte.
namespace qorx::convdll {

// Fixed-width alignment of a text trimmed of blanks (tabs stay). A width below the text's
// length keeps its first `width` characters; a negative width raises 5, one above 32,767 (the
// largest field length of a dictionary) raises 6.
QString rightAlign(const QString& text, qint32 width);
QString leftAlign(const QString& text, qint32 width);
// Centres with the left margin d/2 rounded half to even (d = width - length). Every width at
// least the text's length gives a text of exactly that width, so fixed-width data never shifts.
QString centerAlign(const QString& text, qint32 width);

// DB2 form of an enumeration value: chars 255, v, 255 up to 255; char 254 alone above.
QString toEnumDb2(qint32 value);
// DB2 form of a byte value: chars 255, v, 255 up to 255; '"', char 254, '"' above.
QString toByteDb2(qint32 value);
// SQL Server form of a byte or enumeration value: upper-case hex, at least two digits; a negative
// value gives the eight digits of its 32-bit two's complement.
QString toHexMssql(qint32 value);

// The empty text becomes one blank; everything else, blanks included, stays as it is.
QString checkEmpty(const QString& text);

} // namespace qorx::convdll
