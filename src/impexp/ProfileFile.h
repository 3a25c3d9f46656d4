#pragma once

// Zqmap100.dat of an export folder: one line per profile, the exported profile first and the
// topmost profile of its chain last, 18 values each (FlatProfileColumns).

#include "ProfileKeys.h"

#include <QStringList>

#include <vector>

namespace qorx::impexp {

struct ProfileLine
{
    enum Column {
        Mprf = 0,
        Sapp = 1,
        Tapp = 2,
        Vers = 3,
        Rele = 4,
        Cust = 5,
        Verf = 6,
        Relf = 7,
        Cusf = 8,
        Dsca = 9,
        Scme = 10,
        Deph = 11,
        Owner = 12,
        Dxrn = 13,
        Rhos = 14,
        Busr = 15,
        Pswd = 16,
        Apln = 17,
    };
    QStringList values;
    // Line number in the file, from 1.
    qint64 line = 0;

    const QString& at(Column c) const { return values[c]; }
    // The profile's key in the folder (its number as a number: "005" gives 5).
    ProfileKey key() const;
    bool hasParent() const { return !values[Verf].isEmpty(); }
    // The parent's VRC "vers_rele_cust" as the old keys end.
    QString parentVrcText() const;
};

// Every line of the file. A line without exactly 18 values, an empty one included, raises
// InvalidFileFormat; a number that is not a 16-bit whole number 13 or 6.
std::vector<ProfileLine> readProfileFile(const QString& folder);

} // namespace qorx::impexp
