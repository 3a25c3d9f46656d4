#pragma once

// A repository for profile comparisons, filled directly (dictionary comparison runs included):
//
// Profiles (zqmap100):
//   11 "Standard 6.1"   sapp SRC61, tapp ERP61, VRC B61A/01/STND
//   12 "Customised 6.2" sapp SRC62, tapp ERP62, VRC B62A/01/CUS1
// Mapping objects (zqmap120, mprf/VRC/table, isms):
//   11 B61A/01/STND tc ibd 001 0;  11 B61A/01/STND tc ibd 002 0;  11 DEV1/01/STND td sls 401 0
//   (another VRC of the same profile);  11 B61A/01/STND td sls 400 1 (an M-script);
//   12 B62A/01/CUS1 tc com 010 0 (only the customised profile maps it)
// Dictionary comparison runs (zqddc100 runn spln tpln stat fdno comb refm):
//   1   SRC61 SRC62 S 1 1 1   (qualifies, but a higher one does too)
//   2.5 SRC61 SRC62 S 1 1 1   the source run
//   2.7 SRC61 SRC62 S 0 1 1   (field numbers compared)
//   3   SRC61 SRC62 E 1 1 1   (ended with errors)
//   3.5 ERP61 ERP62 S 1 1 1   the target run
//   4   ERP61 ERP62 S 1 0 1   (combined fields compared)
//   6   ERP62 ERP61 S 1 1 1   (the other direction)
// Table differences (zqddc140 runn ctyp cpac cmod flno):
//   3.5: C tc ibd 001; U tc ibd 002; C td sls 401; C td sls 400; C tc com 010; N tc new 001;
//        N tc new 002; N tc new 003; R tc old 001
//   2.5: N tc new 001; R tc new 003; U tc ibd 001
//   4:   C tc ibd 002;  3: U tc new 002   (rows of runs that are not used)
// Field differences (zqddc150 runn ctyp cpac cmod flno fdnm):
//   3.5: C tc ibd 001 item; U tc ibd 001 dsca; N tc ibd 001 kitm2; R tc ibd 001 oldf;
//        X tc ibd 001 wrng (a type without an action); C td sls 401 oqua; C tc ibd 002 pric;
//        C td sls 400 orno
//   4:   C tc ibd 001 ghost
//
// The comparison of 11 with 12 as the first run gives the golden texts below.

#include "db/BulkCopy.h"
#include "db/Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace qorx::test::mpcfixture {

inline constexpr int Standard = 11;
inline constexpr int Customised = 12;
inline constexpr double SourceRun = 2.5;
inline constexpr double TargetRun = 3.5;
inline const QString RunFolderName = QStringLiteral("1-SRC61-ERP61-SRC62-ERP62");

void build(db::Connection& connection);

// The fixed clock of the golden run and its general date-time text.
QDateTime fixedNow();
inline const QString Now = QStringLiteral("3/14/2027 9:05:07 AM");

// The golden files of run 1 with the separator "|", as the bytes on disk.
QByteArray goldenLog();
QByteArray goldenTablesFile();
QByteArray goldenFieldsFile();

// The whole content of a file.
QByteArray fileBytes(const QString& path);

// A bulk-copy runner that loads the file through a connection of its own in this process rather
// than through the bcp program, so that tests making many runs stay fast.
db::BcpRunner loadInProcess(const QString& connectionString);

} // namespace qorx::test::mpcfixture
