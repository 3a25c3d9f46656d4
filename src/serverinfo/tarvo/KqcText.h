#pragma once

#include <QString>
#include <QStringList>

namespace qorx::tarvo {

// A client configuration file is Latin-1 text, one setting a line as key "=" value. The key of a
// line is what stands before its first "=", trimmed and lower-cased; a line without "=" has none.
QString lineKey(const QString& line);
QString lineValue(const QString& line);

// The lines of a file (CR LF or LF); throws QorxError 53 when it cannot be read.
QStringList readKqcLines(const QString& path);

} // namespace qorx::tarvo
