/*
 * Builds the sample repository rows for the generator tests and puts them behind a memory or a
 * database repository. sampleRows returns the base set, and addHeader and addPlainTable extend it
 * with more mapping headers and tables. BackendTest creates a database in SetUp unless the memory
 * backend is chosen; repositoryWith then either wraps the rows or inserts them and opens an
 * SqlXmlRepository on that database. GeneratorHarness instead ties a repository, a log and a
 * temporary folder to a context for tests that work below a whole run.
 */
#include "GeneratorFixture.h"

#include "SqlXmlRepository.h"

#include <QDir>
#include <QFile>

namespace qorx::xmlgen::test {

namespace {
// An invalid QVariant stands for a column without a value. It is not the same as a QVariant
// holding QString(), which is a valid, empty text; the sample rows use both, for instance in iniv
// of ckey and of cuno.
QVariant null()
{
    return QVariant();
}
} // namespace

ObjectKey key(qint64 mprf, const QString& vers, const QString& rele, const QString& cust, const QString& code)
{
    // A code has eight characters, two for the package, three for the module and three for the
    // table number: "tdcus001" gives "td", "cus" and "001". Nothing checks the length; a shorter
    // code leaves the last parts short or empty, and anything after the eighth character is
    // dropped.
    return ObjectKey{mprf, vers, rele, cust, code.mid(0, 2), code.mid(2, 3), code.mid(5, 3)};
}

// Adds the mapping header only. The table must also be in the dictionary, through addPlainTable or
// sampleRows, for a run to pick it up. The variable text is the same for each header, and a caller
// who needs another must change the row afterwards.
void addHeader(RepositoryRows& rows, qint64 mprf, const QString& vers, const QString& rele, const QString& cust,
               const QString& code, const QString& stat, const QString& prtx, const QVariant& isms, const QString& stbl)
{
    rows.add(QStringLiteral("zqmap120"), {{"mprf", mprf},
                                          {"vers", vers},
                                          {"rele", rele},
                                          {"cust", cust},
                                          {"tcpac", code.mid(0, 2)},
                                          {"tcmod", code.mid(2, 3)},
                                          {"tflno", code.mid(5, 3)},
                                          {"prtx", prtx},
                                          {"stat", stat},
                                          {"vari", QStringLiteral("long var.n")},
                                          {"stbl", stbl},
                                          {"comt", QString()},
                                          {"isms", isms}});
}

// Adds a table with a single field, "name", and no mapping header. Its domain tdckey is not added
// here: sampleRows defines it under tapp, so the rows should start from that set and use that
// application.
void addPlainTable(RepositoryRows& rows, const QString& appl, const QString& code)
{
    const QVariant pac = code.mid(0, 2), mod = code.mid(2, 3), tbl = code.mid(5, 3);
    rows.add(QStringLiteral("zqddi140"), {{"appl", appl}, {"cpac", pac}, {"cmod", mod}, {"flno", tbl}});
    rows.add(QStringLiteral("zqddi150"), {{"appl", appl}, {"cpac", pac}, {"cmod", mod}, {"flno", tbl},
                                          {"fdnm", QStringLiteral("name")}, {"fdno", 1}, {"comb", QStringLiteral("N")},
                                          {"cdom", QStringLiteral("tdckey")}, {"dept", 0}, {"mand", QStringLiteral("N")},
                                          {"iniv", QString()}});
}

RepositoryRows sampleRows()
{
    RepositoryRows r;
    const QString tapp = QStringLiteral("tapp"), sapp = QStringLiteral("sapp");
    // Profile 1 names v000-00-root as its parent, which is the key of profile 2 in the next row.
    // Profile 2 names none-00-none, a key no profile has, so the chain ends there.
    r.add(QStringLiteral("zqmap100"), {{"mprf", 1}, {"sapp", sapp}, {"tapp", tapp}, {"vers", QStringLiteral("v001")},
                                       {"rele", QStringLiteral("01")}, {"cust", QStringLiteral("cust")},
                                       {"verf", QStringLiteral("v000")}, {"relf", QStringLiteral("00")},
                                       {"cusf", QStringLiteral("root")}, {"deph", 1}, {"scme", QStringLiteral("N")}});
    r.add(QStringLiteral("zqmap100"), {{"mprf", 2}, {"sapp", sapp}, {"tapp", tapp}, {"vers", QStringLiteral("v000")},
                                       {"rele", QStringLiteral("00")}, {"cust", QStringLiteral("root")},
                                       {"verf", QStringLiteral("none")}, {"relf", QStringLiteral("00")},
                                       {"cusf", QStringLiteral("none")}, {"deph", 1}, {"scme", QStringLiteral("N")}});

    // Target table tdcus001.
    r.add(QStringLiteral("zqddi140"), {{"appl", tapp}, {"cpac", QStringLiteral("td")}, {"cmod", QStringLiteral("cus")},
                                       {"flno", QStringLiteral("001")}});
    struct F
    {
        const char* name;
        int no;
        const char* comb;
        const char* dom;
        int dept;
        const char* mand;
        QVariant iniv;
    };
    // The four fields differ in what they exercise: rate has depth 2 and is mapped by element as
    // rate(1) and rate(2), ckey is the one with comb Y, and stat has an enumerated domain. The
    // initial values cover empty text, a value and no value.
    const F target[] = {{"cuno", 1, "N", "tdcuno", 0, "Y", QString()},
                        {"rate", 2, "N", "tdamnt", 2, "N", QStringLiteral("1")},
                        {"ckey", 3, "Y", "tdckey", 0, "N", null()},
                        {"stat", 4, "N", "tdstat", 0, "Y", QStringLiteral("2")}};
    for (const F& f : target)
        r.add(QStringLiteral("zqddi150"),
              {{"appl", tapp}, {"cpac", QStringLiteral("td")}, {"cmod", QStringLiteral("cus")}, {"flno", QStringLiteral("001")},
               {"fdnm", QString::fromLatin1(f.name)}, {"fdno", f.no}, {"comb", QString::fromLatin1(f.comb)},
               {"cdom", QString::fromLatin1(f.dom)}, {"dept", f.dept}, {"mand", QString::fromLatin1(f.mand)},
               {"iniv", f.iniv}});
    // ckey is made up of cuno and rate, one row for each in the order of sern. The first name is
    // stored with a trailing blank, so whoever reads it has to cope with padded text.
    r.add(QStringLiteral("zqddi160"), {{"appl", tapp}, {"cpac", QStringLiteral("td")}, {"cmod", QStringLiteral("cus")},
                                       {"flno", QStringLiteral("001")}, {"fdnm", QStringLiteral("ckey")}, {"sern", 1},
                                       {"chld", QStringLiteral("cuno ")}});
    r.add(QStringLiteral("zqddi160"), {{"appl", tapp}, {"cpac", QStringLiteral("td")}, {"cmod", QStringLiteral("cus")},
                                       {"flno", QStringLiteral("001")}, {"fdnm", QStringLiteral("ckey")}, {"sern", 2},
                                       {"chld", QStringLiteral("rate")}});
    // The second index part is empty while the third is filled, so a reader that stops at the
    // first empty part would miss rate.
    r.add(QStringLiteral("zqddi200"), {{"appl", tapp}, {"cpac", QStringLiteral("td")}, {"cmod", QStringLiteral("cus")},
                                       {"flno", QStringLiteral("001")}, {"indn", 1}, {"acti", QStringLiteral("Y")},
                                       {"dupl", QStringLiteral("N")}, {"pt01", QStringLiteral("cuno")},
                                       {"pt02", QString()}, {"pt03", QStringLiteral("rate")}});
    struct D
    {
        const char* appl;
        const char* pac;
        const char* dom;
        const char* type;
        QVariant leng, digb, diga, conv, adju;
    };
    // Fields name a domain by package and name together: "tdcuno" is the row with pac "td" and dom
    // "cuno". The target and source applications have their own rows, so a test can change one
    // side alone. Only the D domains carry digits, 8 before and 2 after, which add up to the
    // length of 10.
    const D domains[] = {
        {"tapp", "td", "cuno", "S", 10, null(), null(), QStringLiteral("U"), QStringLiteral("L")},
        {"tapp", "td", "amnt", "D", 10, 8, 2, null(), null()},
        {"tapp", "td", "ckey", "S", 20, null(), null(), null(), null()},
        {"tapp", "td", "stat", "E", 1, null(), null(), null(), null()},
        {"sapp", "ts", "cuno", "S", 10, null(), null(), QStringLiteral("U"), QStringLiteral("L")},
        {"sapp", "ts", "amnt", "D", 10, 8, 2, null(), null()},
        {"sapp", "ts", "stat", "E", 1, null(), null(), null(), null()},
    };
    for (const D& d : domains)
        r.add(QStringLiteral("zqddi220"), {{"appl", QString::fromLatin1(d.appl)}, {"cpac", QString::fromLatin1(d.pac)},
                                           {"cdom", QString::fromLatin1(d.dom)}, {"type", QString::fromLatin1(d.type)},
                                           {"leng", d.leng}, {"digb", d.digb}, {"diga", d.diga}, {"conv", d.conv},
                                           {"adju", d.adju}});
    // Gives the constant "open" of domain tdstat the value 3. The rule target(tdstat.open) in dump
    // 2 refers to it.
    r.add(QStringLiteral("zqddi230"), {{"appl", tapp}, {"cpac", QStringLiteral("td")}, {"cdom", QStringLiteral("stat")},
                                       {"ctnm", QStringLiteral("open")}, {"cnst", QStringLiteral("3")},
                                       {"edes", QStringLiteral("Open")}});

    // Source table tsrcx010.
    const F source[] = {{"cuno", 1, "N", "tscuno", 0, "N", QString()},
                        {"stat", 2, "N", "tsstat", 0, "N", QString()},
                        {"amt", 3, "N", "tsamnt", 0, "N", QString()}};
    for (const F& f : source)
        r.add(QStringLiteral("zqddi150"),
              {{"appl", sapp}, {"cpac", QStringLiteral("ts")}, {"cmod", QStringLiteral("rcx")}, {"flno", QStringLiteral("010")},
               {"fdnm", QString::fromLatin1(f.name)}, {"fdno", f.no}, {"comb", QString::fromLatin1(f.comb)},
               {"cdom", QString::fromLatin1(f.dom)}, {"dept", f.dept}, {"mand", QString::fromLatin1(f.mand)},
               {"iniv", f.iniv}});
    r.add(QStringLiteral("zqddi200"), {{"appl", sapp}, {"cpac", QStringLiteral("ts")}, {"cmod", QStringLiteral("rcx")},
                                       {"flno", QStringLiteral("010")}, {"indn", 1}, {"acti", QStringLiteral("Y")},
                                       {"dupl", QStringLiteral("N")}, {"pt01", QStringLiteral("cuno")}});

    // The mapping object of tdcus001 in profile 1.
    addHeader(r, 1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"), QStringLiteral("tdcus001"),
              QStringLiteral("V"));
    // Replaces the variable text that addHeader has just written, so it must directly follow that
    // call: back() is the last header row. The new text holds three entries parted by ~^~, one of
    // them an include.
    r.rows(QStringLiteral("zqmap120")).back()[QStringLiteral("vari")] =
        QStringLiteral("string var.s(8)~^~#include \"lib\"~^~long var.n");
    // Adds a query part of tdcus001 for source table tsrcx010. The two calls differ only in icod
    // and text: S holds the select and D a statement.
    auto part = [&](const char* icod, const QString& qury) {
        r.add(QStringLiteral("zqmap130"),
              {{"mprf", 1}, {"vers", QStringLiteral("v001")}, {"rele", QStringLiteral("01")}, {"cust", QStringLiteral("cust")},
               {"tcpac", QStringLiteral("td")}, {"tcmod", QStringLiteral("cus")}, {"tflno", QStringLiteral("001")},
               {"scpac", QStringLiteral("ts")}, {"scmod", QStringLiteral("rcx")}, {"sflno", QStringLiteral("010")},
               {"icod", QString::fromLatin1(icod)}, {"qury", qury}});
    };
    part("S", QStringLiteral("select tsrcx010.* from tsrcx010 where tsrcx010.cuno > \"\""));
    part("D", QStringLiteral("var.n = empty()"));
    // Adds one field rule of tdcus001. dnum groups the rules into dumps, so the calls below make
    // two dumps of three fields each, with rate(1) set in the first and rate(2) in the second.
    // Only the last rule has type 1.
    auto rule = [&](int dnum, const char* field, const QString& mrul, int type) {
        r.add(QStringLiteral("zqmap140"),
              {{"mprf", 1}, {"vers", QStringLiteral("v001")}, {"rele", QStringLiteral("01")}, {"cust", QStringLiteral("cust")},
               {"tcpac", QStringLiteral("td")}, {"tcmod", QStringLiteral("cus")}, {"tflno", QStringLiteral("001")},
               {"dnum", dnum}, {"fdnm", QString::fromLatin1(field)}, {"mrul", mrul}, {"type", type},
               {"stat", QStringLiteral("A")}});
    };
    rule(1, "cuno", QStringLiteral("tsrcx010.cuno"), 0);
    rule(1, "rate(1)", QStringLiteral("tsrcx010.amt"), 0);
    rule(1, "stat", QStringLiteral("tsrcx010.stat"), 0);
    rule(2, "cuno", QStringLiteral("\"abc\""), 0);
    rule(2, "rate(2)", QStringLiteral("default()"), 0);
    rule(2, "stat", QStringLiteral("var.stat = target(tdstat.open)"), 1);
    // The function text contains line breaks and a "<", which cannot stand unescaped in XML text.
    r.add(QStringLiteral("zqmap160"),
          {{"mprf", 1}, {"vers", QStringLiteral("v001")}, {"rele", QStringLiteral("01")}, {"cust", QStringLiteral("cust")},
           {"tcpac", QStringLiteral("td")}, {"tcmod", QStringLiteral("cus")}, {"tflno", QStringLiteral("001")},
           {"func", QStringLiteral("long f()\r\n{\r\n return(a < b)\r\n}")}});
    return r;
}

GeneratorHarness::GeneratorHarness(RepositoryRows rows)
    : GeneratorHarness(std::make_shared<MemoryRepository>(std::move(rows)))
{
}

// The context receives plain pointers to the repository and the log and the path of the temporary
// folder. The harness owns all three, so the context must not be used after the harness is gone.
GeneratorHarness::GeneratorHarness(std::shared_ptr<XmlRepository> repo)
    : logStream(TextStream::memory()), repository(std::move(repo))
{
    // Null when the repository is not a MemoryRepository, so tests that reach into the rows must
    // use the memory backend.
    memoryRepository = dynamic_cast<MemoryRepository*>(repository.get());
    ctx.repository = repository.get();
    ctx.log = logStream.get();
    ctx.xmlPath = temp.path();
}

// Inserts the rows in one transaction, one statement for each. Existing rows are not cleared, so
// inserting the same set twice into one database adds it twice or fails on a unique key.
void insertRows(db::Connection& connection, const RepositoryRows& rows)
{
    db::Transaction tx(connection);
    for (auto it = rows.tables.constBegin(); it != rows.tables.constEnd(); ++it) {
        for (const Record& r : it.value()) {
            QStringList columns, marks;
            QVariantList values;
            // Columns, marks and values are filled in the same pass, which keeps each value at the
            // position of its column. A row with mprf and vers gives "(mprf, vers) values (?, ?)".
            // A column missing from the row is left to the default of the table.
            for (auto c = r.constBegin(); c != r.constEnd(); ++c) {
                columns << c.key();
                marks << QStringLiteral("?");
                values << c.value();
            }
            // Values are bound, but table and column names cannot be and are joined into the text,
            // so the keys of the rows must be valid names in the schema.
            connection.exec(QStringLiteral("insert into ") + it.key() + QStringLiteral(" (") +
                                columns.join(QStringLiteral(", ")) + QStringLiteral(") values (") +
                                marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                            values);
        }
    }
    // Committed only after the last row, so a failure on the way leaves no partial set. It also
    // makes the rows visible to the separate connection that the repository or the generator
    // opens.
    tx.commit();
}

void BackendTest::SetUp()
{
    // Leaves m_database null, which is how repositoryWith and connectionString recognise the
    // memory backend.
    if (GetParam() == Backend::Memory)
        return;
    // Skipping in SetUp also keeps the test body from running, so no test meets a missing
    // PostgreSQL database.
    if (GetParam() == Backend::PostgreSQL && !qorx::test::TestRepository::postgresAvailable())
        GTEST_SKIP() << "QORX_TEST_PG is not set";
    // Any backend other than SQLite becomes PostgreSQL here, so a new value in Backend needs its
    // own case in this choice as well as in backendName.
    m_database = std::make_unique<qorx::test::TestRepository>(
        GetParam() == Backend::SQLite ? db::Engine::SQLite : db::Engine::PostgreSQL);
}

std::shared_ptr<XmlRepository> BackendTest::repositoryWith(const RepositoryRows& rows)
{
    if (!m_database)
        return std::make_shared<MemoryRepository>(rows);
    insertRows(m_database->connection(), rows);
    return std::make_shared<SqlXmlRepository>(m_database->connectionString());
}

QString BackendTest::connectionString() const
{
    // Empty for the memory backend. GeneratorRun takes that as the sign to use the repository
    // object it was given.
    return m_database ? m_database->connectionString() : QString();
}

// Names the parameter in the test's full name. GoogleTest needs these names to be unique and made
// of letters and digits, so a new backend must not fall through to "Unknown" next to another one.
std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    switch (info.param) {
    case Backend::Memory: return "Memory";
    case Backend::SQLite: return "SQLite";
    case Backend::PostgreSQL: return "PostgreSQL";
    }
    return "Unknown";
}

// Only joins the path; the file need not exist.
QString GeneratorHarness::file(const QString& relative) const
{
    return QDir(temp.path()).filePath(relative);
}

QByteArray documentIn(const QString& folder, const QString& code)
{
    // Builds the path from the code: "tdcus001" gives the folder "tdcus" from its first five
    // characters and the file "xtdcus0010.XML". A file that cannot be opened gives an empty array,
    // the same as an empty file would.
    QFile f(QDir(folder).filePath(code.left(5) + QStringLiteral("/x") + code + QStringLiteral("0.XML")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace qorx::xmlgen::test
