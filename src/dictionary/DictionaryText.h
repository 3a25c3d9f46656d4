#pragma once

// Small text rules shared by the two dictionary file readers.

#include <QString>
#include <QStringList>

namespace qorx::dict::text {

// The lines of a file's text: split at LF, a CR before it dropped; a final line break does not
// start another line.
QStringList splitLines(const QString& content);
// Reads a single-byte text file into its lines; throws QorxError 53/70 as the text stream does,
// and 62 naming the file when it is empty or its lines are not separated by line feeds (a file
// from a system that ends lines with CR alone would read as one line).
QStringList readLines(const QString& path);

// "The number v" of a keyword: a whole number of 16 or 32 bits. A text that is no number raises
// 13 (type mismatch), one out of range 6 (overflow).
qint16 wholeNumber16(const QString& v);
qint32 wholeNumber32(const QString& v);
// "Numerically": the number at the start of the text, blanks ignored, 0 when there is none.
double leadingNumber(const QString& v);

// The 17-character entries of a CHIL or KEYF value; the last one may be shorter.
QStringList entries17(const QString& v);

// Raised for a keyword line without the parts it needs.
[[noreturn]] void missingPart();

} // namespace qorx::dict::text
