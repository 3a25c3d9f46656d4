#pragma once

// Readable failure messages for Qt values in GoogleTest.

#include <QString>
#include <QStringList>

#include <ostream>

QT_BEGIN_NAMESPACE
// Line breaks are shown as \r and \n, so texts that differ in them read differently.
inline void PrintTo(const QString& s, std::ostream* os)
{
    QString shown = s;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (const QString& s : l)
        *os << "\n  \"" << s.toStdString() << '"';
    *os << " }";
}
QT_END_NAMESPACE
