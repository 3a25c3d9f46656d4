// What one document of a run leaves for the next (domains found, field places, dump names, blocks
// rewritten) never shows in the next one: each document of a run is the one its object gets when
// generated alone.

#include "Commands.h"
#include "GeneratorFixture.h"
#include "HostRun.h"

#include <QDir>
#include <QFile>

#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen::test;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

// Domains dm0 ... dm9 of application tapp, of several types.
void addDomains(RepositoryRows& r)
{
    const char* const types[] = {"S", "D", "L", "T", "S", "F", "I", "K", "M", "S"};
    for (int i = 0; i < 10; ++i)
        r.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("tapp")}, {"cpac", QStringLiteral("td")},
                                           {"cdom", QStringLiteral("dm%1").arg(i)},
                                           {"type", QString::fromLatin1(types[i])}, {"leng", 10 + i},
                                           {"digb", 8}, {"diga", 2}, {"conv", QString()}, {"adju", QString()}});
}

// An object whose fields f0, f1, ... (or `prefix`0, ...) have the domains and initial values given,
// each with a rule in dump 1 and (but the first) a rule for the field before it in dump 2.
void addObject(RepositoryRows& r, const QString& code, const std::vector<std::pair<int, const char*>>& fields,
               const QString& prefix = QStringLiteral("f"))
{
    const QString pac = code.mid(0, 2), mod = code.mid(2, 3), tbl = code.mid(5, 3);
    const QString vers = QStringLiteral("v001"), rele = QStringLiteral("01"), cust = QStringLiteral("cust");
    r.add(QStringLiteral("zqddi140"), {{"appl", QStringLiteral("tapp")}, {"cpac", pac}, {"cmod", mod}, {"flno", tbl}});
    for (size_t i = 0; i < fields.size(); ++i) {
        const QString name = prefix + QString::number(i);
        r.add(QStringLiteral("zqddi150"),
              {{"appl", QStringLiteral("tapp")}, {"cpac", pac}, {"cmod", mod}, {"flno", tbl}, {"fdnm", name},
               {"fdno", int(i + 1)}, {"comb", QStringLiteral("N")},
               {"cdom", QStringLiteral("tddm%1").arg(fields[i].first)}, {"dept", 0}, {"mand", QStringLiteral("N")},
               {"iniv", QString::fromLatin1(fields[i].second)}});
        for (const int dump : {1, 2}) {
            if (dump == 2 && i == 0)
                continue;
            r.add(QStringLiteral("zqmap140"),
                  {{"mprf", 1}, {"vers", vers}, {"rele", rele}, {"cust", cust}, {"tcpac", pac}, {"tcmod", mod},
                   {"tflno", tbl}, {"dnum", dump}, {"fdnm", dump == 1 ? name : prefix + QString::number(i - 1)},
                   {"mrul", QStringLiteral("tsrcx010.cuno")}, {"type", 0}, {"stat", QStringLiteral("A")}});
        }
    }
    addHeader(r, 1, vers, rele, cust, code, QStringLiteral("V"));
    r.add(QStringLiteral("zqmap130"),
          {{"mprf", 1}, {"vers", vers}, {"rele", rele}, {"cust", cust}, {"tcpac", pac}, {"tcmod", mod},
           {"tflno", tbl}, {"scpac", QStringLiteral("ts")}, {"scmod", QStringLiteral("rcx")},
           {"sflno", QStringLiteral("010")}, {"icod", QStringLiteral("S")},
           {"qury", QStringLiteral("select tsrcx010.* from tsrcx010")}});
}

// `qorx generate-xml` over `codes` of profile 1 into `folder`, with `extra` arguments.
HostRun generate(const qorx::test::TestRepository& repo, const QStringList& codes, const QString& folder,
                 const QStringList& extra = {})
{
    return runQorx(QStringList{QStringLiteral("generate-xml"), QStringLiteral("--repo"), repo.connectionString(),
                               QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--objects"),
                               codes.join(QLatin1Char(',')), QStringLiteral("--out"), folder} +
                   extra);
}

// The document `code` gets when generated alone, in a folder of its own under `alone`, which must
// be the one a run of several objects wrote into `together`; empty when the run alone fails.
QByteArray aloneAsTogether(const qorx::test::TestRepository& repo, const QString& code,
                           const qorx::test::TempDir& alone, const QString& together)
{
    const QString folder = alone.file(code);
    if (!QDir().mkpath(folder)) {
        ADD_FAILURE() << "cannot make " << folder.toStdString();
        return {};
    }
    const HostRun one = generate(repo, {code}, folder);
    EXPECT_EQ(one.rc, 0) << one.err.toStdString();
    const QByteArray bytes = documentIn(folder, code);
    EXPECT_EQ(documentIn(together, code), bytes);
    return bytes;
}

// The log of `qorx generate-xml` over `codes` into `together`, a run that some object fails.
QByteArray failedRunLog(const qorx::test::TestRepository& repo, const QStringList& codes,
                        const qorx::test::TempDir& together)
{
    const QString log = together.file(QStringLiteral("run.log"));
    const HostRun all = generate(repo, codes, together.path(), {QStringLiteral("--log"), log});
    EXPECT_EQ(all.rc, 1) << all.err.toStdString();
    QFile logFile(log);
    EXPECT_TRUE(logFile.open(QIODevice::ReadOnly)) << log.toStdString();
    return logFile.readAll();
}

// An object of more domains than a document keeps at hand, then objects that share some of them
// with other initial values, in other places, and fewer fields.
TEST(GenerateXmlRunState, EachDocumentIsTheOneItsObjectGetsAlone)
{
    qorx::test::TestRepository repo;
    qorx::test::TempDir together, alone;
    RepositoryRows r = sampleRows();
    addDomains(r);
    addObject(r, QStringLiteral("tdmny001"), {{0, "a"}, {1, ""}, {2, "7"}, {3, "0"}, {4, ""}, {5, "2"},
                                              {6, ""}, {7, "0"}, {8, "m"}, {9, "z"}});
    addObject(r, QStringLiteral("tdmny002"), {{9, "y"}, {0, ""}, {5, ""}, {1, "3.5"}, {0, "b"}});
    addObject(r, QStringLiteral("tdmny003"), {{3, "x"}, {9, "y"}});
    insertRows(repo.connection(), r);
    const QStringList codes{QStringLiteral("tdmny001"), QStringLiteral("tdmny002"), QStringLiteral("tdmny003")};
    const HostRun all = generate(repo, codes, together.path());
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        const QByteArray bytes = aloneAsTogether(repo, code, alone, together.path());
        EXPECT_TRUE(bytes.contains("DOMA = \"tddm9\"")) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains("<DUMP-2 TARGET")) << bytes.toStdString();
    }
}

// Objects of one run whose fields stand in the same places under other names, and a name of one
// object in the place where another had it: each field's element has its own field's name.
TEST(GenerateXmlRunState, EachFieldsElementHasItsOwnName)
{
    qorx::test::TestRepository repo;
    qorx::test::TempDir together, alone;
    RepositoryRows r = sampleRows();
    addDomains(r);
    const char* const objects[][2] = {{"tdnam001", "a"}, {"tdnam002", "b"}, {"tdnam003", "a"}, {"tdnam004", "ab"}};
    for (const auto& object : objects)
        addObject(r, QString::fromLatin1(object[0]), {{0, "x"}, {1, ""}, {2, "7"}}, QString::fromLatin1(object[1]));
    insertRows(repo.connection(), r);
    QStringList codes;
    for (const auto& object : objects)
        codes << QString::fromLatin1(object[0]);
    const HostRun all = generate(repo, codes, together.path());
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    for (const auto& object : objects) {
        const QString code = QString::fromLatin1(object[0]);
        SCOPED_TRACE(object[0]);
        const QByteArray bytes = aloneAsTogether(repo, code, alone, together.path());
        const QByteArray name = QByteArray(object[1]).toUpper() + "2";
        EXPECT_TRUE(bytes.contains("<DUMP-1 TARGET=\"" + code.toLatin1() + "\">\r\n"));
        EXPECT_TRUE(bytes.contains("\r\n<" + name + " TYPE = \"0\"><VALUE>tsrcx010.cuno</VALUE></" + name + ">\r\n"))
            << bytes.toStdString();
    }
}

// Objects of one run whose second field, of one name and domain in one place, is combined of
// other fields or not, of other children: each field's element has its own field's flag and
// children.
TEST(GenerateXmlRunState, EachFieldsElementHasItsOwnFlagAndChildren)
{
    struct Case
    {
        const char* code;
        const char* children; // "|"-separated, of a combined field; empty for a plain one
        const char* element;  // the flag and children the field's element has
    };
    const Case cases[] = {
        {"tdchd001", "", "COMB = \"N\" CHLD = \"\""},       {"tdchd002", "a|b", "COMB = \"Y\" CHLD = \"A|B\""},
        {"tdchd003", "a|b", "COMB = \"Y\" CHLD = \"A|B\""}, {"tdchd004", "c", "COMB = \"Y\" CHLD = \"C\""},
        {"tdchd005", "", "COMB = \"N\" CHLD = \"\""},
    };
    qorx::test::TestRepository repo;
    qorx::test::TempDir together, alone;
    RepositoryRows r = sampleRows();
    addDomains(r);
    QStringList codes;
    for (const Case& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        codes << code;
        addObject(r, code, {{0, "a"}, {1, ""}, {2, "7"}});
        const QStringList children = QString::fromLatin1(c.children).split(u'|', Qt::SkipEmptyParts);
        if (children.isEmpty())
            continue;
        std::vector<xmlgen::Record>& fields = r.rows(QStringLiteral("zqddi150"));
        fields[fields.size() - 2][QStringLiteral("comb")] = QStringLiteral("Y");
        for (qsizetype i = 0; i < children.size(); ++i)
            r.add(QStringLiteral("zqddi160"), {{"appl", QStringLiteral("tapp")}, {"cpac", code.mid(0, 2)},
                                               {"cmod", code.mid(2, 3)}, {"flno", code.mid(5, 3)},
                                               {"fdnm", QStringLiteral("f1")}, {"sern", int(i + 1)},
                                               {"chld", children[i]}});
    }
    // A combined field has no rule of its own.
    std::erase_if(r.rows(QStringLiteral("zqmap140")),
                  [](const xmlgen::Record& rule) { return rule.text(QLatin1StringView("fdnm")) == u"f1"; });
    insertRows(repo.connection(), r);
    const HostRun all = generate(repo, codes, together.path());
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QByteArray bytes = aloneAsTogether(repo, QString::fromLatin1(c.code), alone, together.path());
        EXPECT_TRUE(bytes.contains(QByteArray(" <F1 DOMA = \"tddm1\" ") + c.element)) << bytes.toStdString();
    }
}

// Objects of one run whose last fields, without a rule in dump 2, stand in the same place under
// the same name with other initial values (those of other domains) or another mandatory time
// stamp: each element has its own field's value.
TEST(GenerateXmlRunState, AFieldWithoutARuleHasItsOwnInitialValue)
{
    struct Case
    {
        const char* code;
        int domain; // of the last field: 1 a decimal number, 0 and 9 texts of two lengths, 7 a time stamp
        const char* mandatory;
    };
    const Case cases[] = {{"tdini001", 1, "N"}, {"tdini002", 0, "N"}, {"tdini003", 0, "N"}, {"tdini004", 9, "N"},
                          {"tdini005", 7, "Y"}, {"tdini006", 7, "N"}, {"tdini007", 7, "Y"}};
    qorx::test::TestRepository repo;
    qorx::test::TempDir together, alone;
    RepositoryRows r = sampleRows();
    addDomains(r);
    QStringList codes;
    for (const Case& c : cases) {
        codes << QString::fromLatin1(c.code);
        addObject(r, codes.back(), {{0, "a"}, {c.domain, ""}});
        r.rows(QStringLiteral("zqddi150")).back()[QStringLiteral("mand")] = QString::fromLatin1(c.mandatory);
    }
    insertRows(repo.connection(), r);
    const HostRun all = generate(repo, codes, together.path());
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        const QByteArray bytes = aloneAsTogether(repo, code, alone, together.path());
        const qsizetype dump2 = bytes.indexOf("<DUMP-2 ");
        ASSERT_GE(dump2, 0) << bytes.toStdString();
        EXPECT_TRUE(bytes.indexOf("\r\n<F1 TYPE = \"0\"><VALUE>", dump2) > dump2) << bytes.toStdString();
    }
}

// Objects of one run whose field f1 has the same rule text in the same place of dump 1 as the
// object before, while what its element is made from differs: the field's domain (text or not,
// its case, alignment and length), its mandatory time stamp, the rule's type and, for a statement
// block, the table it names; and a block with a line break followed by an expression of the same
// text, which goes in without it. Each element is the one its own field and rule give.
TEST(GenerateXmlRunState, ARuleElementIsMadeFromItsOwnFieldAndRule)
{
    struct Case
    {
        const char* code;
        int domain; // of f1: 0 and 9 texts of two lengths, 10 lower case, 11 right-aligned, 8 a native
                    // text, 1 a decimal number, 7 a time stamp
        const char* mandatory;
        int ruleType; // of f1's rule in dump 1
        const char* rule;
        const char* expected; // in the document
    };
    const char* const lines = "var.a = 1\r\nvar.b = 2";
    const Case cases[] = {
        {"tdrul001", 0, "N", 0, "tsrcx010.cuno", "<F1 TYPE = \"0\"><VALUE>"},
        {"tdrul002", 9, "N", 0, "tsrcx010.cuno", "<F1 TYPE = \"0\"><VALUE>"},
        {"tdrul003", 10, "N", 0, "tsrcx010.cuno", "tolower$("},
        {"tdrul004", 11, "N", 0, "tsrcx010.cuno", "Right.Align("},
        {"tdrul005", 8, "N", 0, "tsrcx010.cuno", "to.native("},
        {"tdrul006", 1, "N", 0, "tsrcx010.cuno", "<VALUE>tsrcx010.cuno</VALUE></F1>"},
        {"tdrul007", 7, "Y", 0, "tsrcx010.cuno", "MANDUTC(tsrcx010.cuno)"},
        {"tdrul008", 7, "N", 0, "tsrcx010.cuno", "<VALUE>tsrcx010.cuno</VALUE></F1>"},
        {"tdrul009", 7, "N", 1, "tsrcx010.cuno", "TVAR = \"var.tdrul009.f1\""},
        {"tdrul010", 7, "N", 1, "tsrcx010.cuno", "TVAR = \"var.tdrul010.f1\""},
        {"tdrul011", 0, "N", 1, lines, "TVAR = \"(var.tdrul011.f1)="},
        {"tdrul012", 1, "N", 0, lines, "<VALUE>var.a = 1var.b = 2</VALUE></F1>"},
    };
    qorx::test::TestRepository repo;
    qorx::test::TempDir together, alone;
    RepositoryRows r = sampleRows();
    addDomains(r);
    for (const auto& [number, conv, adju] : {std::tuple(10, "L", ""), std::tuple(11, "", "R")})
        r.add(QStringLiteral("zqddi220"), {{"appl", QStringLiteral("tapp")},
                                           {"cpac", QStringLiteral("td")},
                                           {"cdom", QStringLiteral("dm%1").arg(number)},
                                           {"type", QStringLiteral("S")},
                                           {"leng", 12},
                                           {"digb", 8},
                                           {"diga", 2},
                                           {"conv", QString::fromLatin1(conv)},
                                           {"adju", QString::fromLatin1(adju)}});
    QStringList codes;
    for (const Case& c : cases) {
        codes << QString::fromLatin1(c.code);
        addObject(r, codes.back(), {{0, "a"}, {c.domain, ""}});
        r.rows(QStringLiteral("zqddi150")).back()[QStringLiteral("mand")] = QString::fromLatin1(c.mandatory);
        for (auto& rule : r.rows(QStringLiteral("zqmap140")))
            if (rule.text(QLatin1StringView("tcmod")) + rule.text(QLatin1StringView("tflno")) ==
                    codes.back().mid(2) &&
                rule.text(QLatin1StringView("fdnm")) == QLatin1StringView("f1") &&
                rule.value(QLatin1StringView("dnum")).toInt() == 1) {
                rule[QStringLiteral("type")] = c.ruleType;
                rule[QStringLiteral("mrul")] = QString::fromLatin1(c.rule);
            }
    }
    insertRows(repo.connection(), r);
    const HostRun all = generate(repo, codes, together.path());
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QByteArray bytes = aloneAsTogether(repo, QString::fromLatin1(c.code), alone, together.path());
        EXPECT_TRUE(bytes.contains(c.expected)) << bytes.toStdString();
    }
}

// Objects of one run whose last field has no rule in either dump and, from one object to the
// next, another initial value (that of another domain): each dump has the field's own value,
// the second as the first.
TEST(GenerateXmlRunState, AFieldWithoutARuleInEachDumpHasItsOwnValueInEach)
{
    const std::pair<const char*, int> objects[] = {{"tdtwo001", 1}, {"tdtwo002", 0}, {"tdtwo003", 1},
                                                   {"tdtwo004", 2}, {"tdtwo005", 2}, {"tdtwo006", 0}};
    qorx::test::TempDir together, alone;
    qorx::test::TestRepository repo;
    RepositoryRows r = sampleRows();
    addDomains(r);
    QStringList codes;
    for (const auto& [code, domain] : objects) {
        codes << QString::fromLatin1(code);
        addObject(r, codes.back(), {{0, "a"}, {4, "b"}, {domain, ""}});
        std::vector<xmlgen::Record>& rules = r.rows(QStringLiteral("zqmap140"));
        std::erase_if(rules, [&](const xmlgen::Record& rule) {
            return rule.text(QLatin1StringView("tcmod")) + rule.text(QLatin1StringView("tflno")) ==
                       codes.back().mid(2) &&
                   rule.text(QLatin1StringView("fdnm")) == QLatin1StringView("f2");
        });
    }
    insertRows(repo.connection(), r);
    const HostRun all = generate(repo, codes, together.path());
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        const QByteArray bytes = aloneAsTogether(repo, code, alone, together.path());
        EXPECT_EQ(bytes.count("\r\n<F2 TYPE = \"0\"><VALUE>"), 2) << bytes.toStdString();
    }
}

// Objects of one run with as many rules, of one text, whose rules in dump 1 name other fields
// (ones that are not there) or stand in dump 2 from one object to the next: each field has the
// element its own object's rules give it.
TEST(GenerateXmlRunState, EachFieldHasTheRuleItsObjectGivesIt)
{
    struct Case
    {
        const char* code;
        const char* from; // the field whose rule in dump 1 is moved, or null
        const char* to;   // the field it names then
        int dump;         // and the dump it stands in
        int inDump1;      // the rules of dump 1 in the document
    };
    const Case cases[] = {{"tdmov001", nullptr, nullptr, 1, 3}, {"tdmov002", "f2", "f9", 1, 2},
                          {"tdmov003", nullptr, nullptr, 1, 3}, {"tdmov004", "f1", "f8", 1, 2},
                          {"tdmov005", "f0", "f8", 1, 2},       {"tdmov006", "f2", "f2", 2, 2},
                          {"tdmov007", nullptr, nullptr, 1, 3}};
    qorx::test::TempDir together, alone;
    qorx::test::TestRepository repo;
    RepositoryRows r = sampleRows();
    addDomains(r);
    QStringList codes;
    for (const Case& c : cases) {
        codes << QString::fromLatin1(c.code);
        addObject(r, codes.back(), {{0, "a"}, {4, "b"}, {9, "c"}});
        for (xmlgen::Record& rule : r.rows(QStringLiteral("zqmap140")))
            if (c.from &&
                rule.text(QLatin1StringView("tcmod")) + rule.text(QLatin1StringView("tflno")) ==
                    codes.back().mid(2) &&
                rule.text(QLatin1StringView("fdnm")) == QLatin1StringView(c.from) &&
                rule.value(QLatin1StringView("dnum")).toInt() == 1) {
                rule[QStringLiteral("fdnm")] = QString::fromLatin1(c.to);
                rule[QStringLiteral("dnum")] = c.dump;
            }
    }
    insertRows(repo.connection(), r);
    const HostRun all = generate(repo, codes, together.path());
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QByteArray bytes = aloneAsTogether(repo, QString::fromLatin1(c.code), alone, together.path());
        const QByteArray dump1 = bytes.mid(bytes.indexOf("<DUMP-1 "));
        EXPECT_EQ(dump1.left(dump1.indexOf("</DUMP-1>")).count("<VALUE>tsrcx010.cuno</VALUE>"), c.inDump1)
            << bytes.toStdString();
    }
}

// Objects of one run with more dumps than a document keeps the elements of, each field with a
// rule of its own text in every dump: each dump has its own rules, the last as the first.
TEST(GenerateXmlRunState, EachOfManyDumpsHasItsOwnRules)
{
    const char* const objects[] = {"tdmny101", "tdmny102", "tdmny103"};
    constexpr int dumps = 11;
    qorx::test::TempDir together, alone;
    qorx::test::TestRepository repo;
    RepositoryRows r = sampleRows();
    addDomains(r);
    QStringList codes;
    for (const char* object : objects) {
        codes << QString::fromLatin1(object);
        addObject(r, codes.back(), {{0, "a"}, {1, "b"}});
        const QString pac = codes.back().mid(0, 2), mod = codes.back().mid(2, 3),
                      tbl = codes.back().mid(5, 3);
        for (int dump = 3; dump <= dumps; ++dump)
            for (const char* field : {"f0", "f1"})
                r.add(QStringLiteral("zqmap140"),
                      {{"mprf", 1},
                       {"vers", QStringLiteral("v001")},
                       {"rele", QStringLiteral("01")},
                       {"cust", QStringLiteral("cust")},
                       {"tcpac", pac},
                       {"tcmod", mod},
                       {"tflno", tbl},
                       {"dnum", dump},
                       {"fdnm", QString::fromLatin1(field)},
                       {"mrul", QStringLiteral("\"%1 %2 %3\"").arg(object).arg(dump).arg(field)},
                       {"type", 0},
                       {"stat", QStringLiteral("A")}});
    }
    insertRows(repo.connection(), r);
    const HostRun all = generate(repo, codes, together.path());
    ASSERT_EQ(all.rc, 0) << all.err.toStdString();
    for (const char* object : objects) {
        SCOPED_TRACE(object);
        const QByteArray bytes = aloneAsTogether(repo, QString::fromLatin1(object), alone, together.path());
        for (int dump = 3; dump <= dumps; ++dump)
            EXPECT_TRUE(bytes.contains(
                QStringLiteral("<VALUE>\"%1 %2 f1\"</VALUE>").arg(object).arg(dump).toLatin1()))
                << bytes.toStdString();
    }
}

// Objects of one run whose main queries share one block, "var.x = empty()", each with its own
// declaration of the variable: the value the block gets is the one its own declaration gives,
// and a declaration that fails logs its error for each object, not only for the first.
TEST(GenerateXmlRunState, ASharedBlockIsRewrittenByEachObjectsOwnDeclarations)
{
    struct Case
    {
        const char* code;
        const char* variables;
        const char* block; // in the document, or null when the object logs an error
    };
    const Case cases[] = {
        {"tdblk001", "long var.x", "var.x = 0"},
        {"tdblk002", "string var.x(5)", "var.x = String.Set$(\" \",5)"},
        {"tdblk003", "long var.x", "var.x = 0"},
        {"tdblk004", "domain tdzz var.x", nullptr},
        {"tdblk005", "domain tdzz var.x", nullptr},
        {"tdblk006", "long var.n", nullptr},
        {"tdblk007", "long var.n", nullptr},
    };
    qorx::test::TestRepository repo;
    qorx::test::TempDir together, alone;
    RepositoryRows r = sampleRows();
    addDomains(r);
    QStringList codes;
    for (const Case& c : cases) {
        const QString code = QString::fromLatin1(c.code);
        codes << code;
        addObject(r, code, {{0, "a"}, {1, ""}});
        r.rows(QStringLiteral("zqmap120")).back()[QStringLiteral("vari")] = QString::fromLatin1(c.variables);
        r.add(QStringLiteral("zqmap130"),
              {{"mprf", 1}, {"vers", QStringLiteral("v001")}, {"rele", QStringLiteral("01")},
               {"cust", QStringLiteral("cust")}, {"tcpac", code.mid(0, 2)}, {"tcmod", code.mid(2, 3)},
               {"tflno", code.mid(5, 3)}, {"scpac", QStringLiteral("ts")}, {"scmod", QStringLiteral("rcx")},
               {"sflno", QStringLiteral("010")}, {"icod", QStringLiteral("D")},
               {"qury", QStringLiteral("var.x = empty()")}});
    }
    insertRows(repo.connection(), r);
    const QByteArray logText = failedRunLog(repo, codes, together);
    EXPECT_EQ(logText.count("No Domain information for the domain tdzz"), 2) << logText.constData();
    EXPECT_EQ(logText.count("Variable var.x Not declared"), 2) << logText.constData();
    for (const Case& c : cases) {
        if (!c.block)
            continue;
        SCOPED_TRACE(c.code);
        const QByteArray bytes = aloneAsTogether(repo, QString::fromLatin1(c.code), alone, together.path());
        EXPECT_TRUE(bytes.contains(QByteArray(" \r\n ") + c.block + " \r\n")) << bytes.toStdString();
    }
}

// Objects of one run that read the same source tables, others, or more, and objects whose source
// index has a combined key field without children: each document has the fields and indexes of
// its own source tables, and each object that meets the missing children logs them.
TEST(GenerateXmlRunState, EachDocumentHasItsOwnSourceTablesAndReportsTheirFailures)
{
    struct Case
    {
        const char* code;
        const char* sourceTables;
        const char* sourceFields; // in the document, or null when the object logs an error
    };
    const Case cases[] = {
        {"tdsrc001", "tsrcx010", "<SRCFIELD>tsrcx010.cuno , tsrcx010.stat , tsrcx010.amt , </SRCFIELD>"},
        {"tdsrc002", "tsrcx020", "<SRCFIELD>tsrcx020.code , </SRCFIELD>"},
        {"tdsrc003", "tsrcx010,tsrcx020",
         "<SRCFIELD>tsrcx010.cuno , tsrcx010.stat , tsrcx010.amt , tsrcx020.code , </SRCFIELD>"},
        {"tdsrc004", "tsrcx010", "<SRCFIELD>tsrcx010.cuno , tsrcx010.stat , tsrcx010.amt , </SRCFIELD>"},
        {"tdsrc005", "tsrcx030", nullptr},
        {"tdsrc006", "tsrcx030", nullptr},
    };
    qorx::test::TestRepository repo;
    qorx::test::TempDir together, alone;
    RepositoryRows r = sampleRows();
    addDomains(r);
    // tsrcx020 with one field and index; tsrcx030 keyed by a combined field with no children.
    const char* const sourceFields[][3] = {{"020", "code", "N"}, {"030", "ckey", "Y"}};
    for (const auto& f : sourceFields) {
        r.add(QStringLiteral("zqddi150"),
              {{"appl", QStringLiteral("sapp")}, {"cpac", QStringLiteral("ts")}, {"cmod", QStringLiteral("rcx")},
               {"flno", QString::fromLatin1(f[0])}, {"fdnm", QString::fromLatin1(f[1])}, {"fdno", 1},
               {"comb", QString::fromLatin1(f[2])}, {"cdom", QStringLiteral("tscuno")}, {"dept", 0},
               {"mand", QStringLiteral("N")}, {"iniv", QString()}});
        r.add(QStringLiteral("zqddi200"),
              {{"appl", QStringLiteral("sapp")}, {"cpac", QStringLiteral("ts")}, {"cmod", QStringLiteral("rcx")},
               {"flno", QString::fromLatin1(f[0])}, {"indn", 1}, {"acti", QStringLiteral("Y")},
               {"dupl", QStringLiteral("N")}, {"pt01", QString::fromLatin1(f[1])}});
    }
    QStringList codes;
    for (const Case& c : cases) {
        codes << QString::fromLatin1(c.code);
        addObject(r, codes.back(), {{0, "a"}, {1, ""}});
        r.rows(QStringLiteral("zqmap120")).back()[QStringLiteral("stbl")] = QString::fromLatin1(c.sourceTables);
    }
    insertRows(repo.connection(), r);
    const QByteArray logText = failedRunLog(repo, codes, together);
    EXPECT_EQ(logText.count("No Child Field information for the field tsrcx030.ckey"), 2) << logText.constData();
    for (const Case& c : cases) {
        if (!c.sourceFields)
            continue;
        SCOPED_TRACE(c.code);
        const QByteArray bytes = aloneAsTogether(repo, QString::fromLatin1(c.code), alone, together.path());
        EXPECT_TRUE(bytes.contains(c.sourceFields)) << bytes.toStdString();
        EXPECT_TRUE(bytes.contains(QByteArray("<SOURCETABLES>") + c.sourceTables + "</SOURCETABLES>"))
            << bytes.toStdString();
    }
}

} // namespace
