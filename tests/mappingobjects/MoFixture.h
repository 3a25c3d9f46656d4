#pragma once

#include "db/Database.h"

#include <QString>
#include <QVariantList>

// A small repository of mapping objects, the same on both engines:
// - profile 7 (VRC B61U a7 std1, no revision control): the ordinary object tdsls400 with one
//   source table aabbb001, and the M-script tdmsc001 over tdsls401 and tdsls402;
// - profile 8 (revision control, development VRC B61D a7 dev1): tdsls400 checked out by bob;
// - profile 9 (revision control, no development VRC);
// - users alice (works in 7), bob (8), carol (9), dave (3);
// - dictionaries TGT (target) and SRC (source).
#include <ostream>

// Readable failure output: line breaks shown as \r and \n.
inline void PrintTo(const QString& s, std::ostream* os)
{
    QString shown = s;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    *os << '"' << shown.toStdString() << '"';
}

namespace qorx::test::mo {

inline constexpr char kCrLf[] = "\r\n";

void insert(db::Connection& c, const char* table, const QString& columns, const QVariantList& values);
void buildFixture(db::Connection& c);

// Every row of the mapping-object tables, one text per row in key order, for comparing a
// repository before and after an operation byte for byte.
QStringList snapshot(db::Connection& c);

} // namespace qorx::test::mo
