/*
 * Supplies the sample data and the surroundings for tests of the legacy generator that work
 * without a database. legacySourceRows describes one source application, LEG, with a table and two
 * text files, and adds their columns through addLegacyField. A LegacyHarness puts such rows into a
 * memory repository and connects it, a memory log and a temporary output folder to the context
 * that the code under test receives.
 */
#include "LegacyFixture.h"

#include <QDir>
#include <QRegularExpression>

namespace qorx::xmlgen::legacy::test {

// The field belongs to the source whose appl, cpac, cmod and flno are the same, so mod and flno
// must repeat the values of its zqlgy140 row; cpac is fixed to zq. Positions are variants and so
// can be null for a source that has none.
void addLegacyField(RepositoryRows& rows, const QString& appl, const QString& mod, const QString& flno,
                    int seqn, const QString& flna, const QString& dtyp, const QVariant& spos,
                    const QVariant& epos)
{
    rows.add(QStringLiteral("zqlgy150"), {{"appl", appl},
                                          {"cpac", QStringLiteral("zq")},
                                          {"cmod", mod},
                                          {"flno", flno},
                                          {"seqn", seqn},
                                          {"flna", flna},
                                          {"dtyp", dtyp},
                                          {"spos", spos},
                                          {"epos", epos}});
}

RepositoryRows legacySourceRows()
{
    RepositoryRows r;
    const QString leg = QStringLiteral("LEG");
    // The table is the only source with a login. Its password contains an ampersand, which may not
    // stand unescaped in XML text.
    r.add(QStringLiteral("zqlgy140"), {{"appl", leg},
                                       {"cpac", QStringLiteral("zq")},
                                       {"cmod", QStringLiteral("tbl")},
                                       {"flno", QStringLiteral("cust")},
                                       {"sour", QStringLiteral("LEGDSN")},
                                       {"logn", QStringLiteral("leg")},
                                       {"pswd", QStringLiteral("p&w")}});
    for (const char* file : {"cust.txt", "orders.csv"})
        r.add(QStringLiteral("zqlgy140"), {{"appl", leg},
                                           {"cpac", QStringLiteral("zq")},
                                           {"cmod", QStringLiteral("fil")},
                                           {"flno", QString::fromLatin1(file)},
                                           {"sour", QStringLiteral("TXT")}});
    // The two files differ on purpose in what a reader has to handle: this one is tab separated
    // with tcol 1 and nskp 2, the next comma separated with tcol 0 and a null nskp.
    r.add(QStringLiteral("zqlgy141"), {{"appl", leg},
                                       {"cpac", QStringLiteral("zq")},
                                       {"cmod", QStringLiteral("fil")},
                                       {"flno", QStringLiteral("cust.txt")},
                                       {"sepr", QStringLiteral("TAB")},
                                       {"tcol", 1},
                                       {"nskp", 2}});
    r.add(QStringLiteral("zqlgy141"), {{"appl", leg},
                                       {"cpac", QStringLiteral("zq")},
                                       {"cmod", QStringLiteral("fil")},
                                       {"flno", QStringLiteral("orders.csv")},
                                       {"sepr", QStringLiteral(",")},
                                       {"tcol", 0},
                                       {"nskp", QVariant()}});
    addLegacyField(r, leg, QStringLiteral("tbl"), QStringLiteral("cust"), 1, QStringLiteral("name"),
                   QStringLiteral("S"));
    addLegacyField(r, leg, QStringLiteral("tbl"), QStringLiteral("cust"), 2, QStringLiteral("id$"),
                   QStringLiteral("L"));
    // cust.txt repeats the field names of the table cust, so a field is only identified together
    // with its source.
    addLegacyField(r, leg, QStringLiteral("fil"), QStringLiteral("cust.txt"), 1, QStringLiteral("name"),
                   QStringLiteral("S"));
    addLegacyField(r, leg, QStringLiteral("fil"), QStringLiteral("cust.txt"), 2, QStringLiteral("id$"),
                   QStringLiteral("L"));
    addLegacyField(r, leg, QStringLiteral("fil"), QStringLiteral("orders.csv"), 1, QStringLiteral("ono"),
                   QStringLiteral("L"));
    // Here cust is a field, while above it is a table name.
    addLegacyField(r, leg, QStringLiteral("fil"), QStringLiteral("orders.csv"), 2, QStringLiteral("cust"),
                   QStringLiteral("S"));
    addLegacyField(r, leg, QStringLiteral("fil"), QStringLiteral("orders.csv"), 3, QStringLiteral("odat"),
                   QStringLiteral("T"));
    return r;
}

LegacyHarness::LegacyHarness(RepositoryRows rows)
    : LegacyHarness(std::make_shared<xmlgen::test::MemoryRepository>(std::move(rows)))
{
}

// The context gets plain pointers while the harness keeps ownership of repository and log, so ctx
// must not be used once the harness is gone.
LegacyHarness::LegacyHarness(std::shared_ptr<XmlRepository> repo)
    : logStream(TextStream::memory()), repository(std::move(repo))
{
    ctx.repository = repository.get();
    ctx.log = logStream.get();
    ctx.xmlPath = temp.path();
}

// Resolves against the same folder that ctx.xmlPath names, so it finds what the generator wrote
// there.
QString LegacyHarness::file(const QString& relative) const
{
    return QDir(temp.path()).filePath(relative);
}

// Lets tests compare text without counting blanks: "a   b" becomes "a b". Tabs and line breaks
// stay, and a leading run shrinks to one blank instead of vanishing. The copy is needed because
// replace changes the string it is called on.
QString singleBlanks(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral(" +"));
    return QString(text).replace(blanks, QStringLiteral(" "));
}

} // namespace qorx::xmlgen::legacy::test
