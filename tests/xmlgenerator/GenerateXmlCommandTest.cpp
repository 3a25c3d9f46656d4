#include "Commands.h"
#include "HostRun.h"
#include "GeneratorFixture.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::xmlgen::test;

namespace {

using qorx::test::HostRun;
using qorx::test::runQorx;

class GenerateXmlCommand : public ::testing::Test
{
protected:
    void SetUp() override { insertRows(repo.connection(), sampleRows()); }
    QStringList base() const
    {
        return {QStringLiteral("generate-xml"), QStringLiteral("--repo"), repo.connectionString(),
                QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--out"), temp.path()};
    }

    // The document of `code` from a run that generates it alone, into a folder of its own.
    QByteArray aloneDocument(const QString& code) const
    {
        qorx::test::TempDir alone;
        QStringList args = base();
        args[6] = alone.path();
        const HostRun run = runQorx(args << QStringLiteral("--objects") << code);
        EXPECT_EQ(run.rc, 0) << run.err.toStdString();
        return documentIn(alone.path(), code);
    }

    qorx::test::TestRepository repo;
    qorx::test::TempDir temp;
};

TEST_F(GenerateXmlCommand, WritesTheObjectsWithProgressAndSummary)
{
    const QString log = temp.file(QStringLiteral("run.log"));
    const HostRun r = runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdcus001")
                                     << QStringLiteral("--log") << log);
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML"))));
    EXPECT_EQ(r.err, QStringLiteral("qorx generate-xml: table 1 tdcus001\n"));
    EXPECT_TRUE(r.out.contains(QStringLiteral("XML Generation was successful  =  1\n")));
    EXPECT_TRUE(r.out.endsWith(QStringLiteral("Generated: tdcus001,\n")));
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("(1.)\t"));
}

TEST_F(GenerateXmlCommand, RangeSelectsTheBox)
{
    const HostRun r = runQorx(base() << QStringLiteral("--range") << QStringLiteral("TD") << QStringLiteral("cus")
                                     << QStringLiteral("1") << QStringLiteral("td") << QStringLiteral("cus")
                                     << QStringLiteral("9"));
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Generated: tdcus001,")));
}

TEST_F(GenerateXmlCommand, RunErrorExitsNonZeroWithItsText)
{
    QStringList args = base();
    args[4] = QStringLiteral("9");
    const HostRun r = runQorx(args << QStringLiteral("--objects") << QStringLiteral("tdcus001"));
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, QStringLiteral("qorx generate-xml: 111-Migration Profile No. 9 not available.\n"));
}

// A target table whose fields are stored as listed, each with one rule per dump number given, and
// its mapping object in profile 1.
void addOrderedObject(RepositoryRows& r, const QString& code,
                      const std::vector<std::pair<const char*, QVariant>>& fields,
                      const std::vector<std::pair<int, const char*>>& rules)
{
    const QString pac = code.mid(0, 2), mod = code.mid(2, 3), tbl = code.mid(5, 3);
    r.add(QStringLiteral("zqddi140"),
          {{"appl", QStringLiteral("tapp")}, {"cpac", pac}, {"cmod", mod}, {"flno", tbl}});
    for (const auto& [name, number] : fields)
        r.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("tapp")},
                                           {"cpac", pac},
                                           {"cmod", mod},
                                           {"flno", tbl},
                                           {"fdnm", QString::fromLatin1(name)},
                                           {"fdno", number},
                                           {"comb", QStringLiteral("N")},
                                           {"cdom", QStringLiteral("tdcuno")},
                                           {"dept", 0},
                                           {"mand", QStringLiteral("N")},
                                           {"iniv", QString()}});
    addHeader(r, 1, QStringLiteral("v001"), QStringLiteral("01"), QStringLiteral("cust"), code,
              QStringLiteral("V"));
    r.add(QStringLiteral("zqmap130"), {{"mprf", 1},
                                       {"vers", QStringLiteral("v001")},
                                       {"rele", QStringLiteral("01")},
                                       {"cust", QStringLiteral("cust")},
                                       {"tcpac", pac},
                                       {"tcmod", mod},
                                       {"tflno", tbl},
                                       {"scpac", QStringLiteral("ts")},
                                       {"scmod", QStringLiteral("rcx")},
                                       {"sflno", QStringLiteral("010")},
                                       {"icod", QStringLiteral("S")},
                                       {"qury", QStringLiteral("select tsrcx010.* from tsrcx010")}});
    for (const auto& [dnum, field] : rules)
        r.add(QStringLiteral("zqmap140"), {{"mprf", 1},
                                           {"vers", QStringLiteral("v001")},
                                           {"rele", QStringLiteral("01")},
                                           {"cust", QStringLiteral("cust")},
                                           {"tcpac", pac},
                                           {"tcmod", mod},
                                           {"tflno", tbl},
                                           {"dnum", dnum},
                                           {"fdnm", QString::fromLatin1(field)},
                                           {"mrul", QStringLiteral("tsrcx010.cuno")},
                                           {"type", 0},
                                           {"stat", QStringLiteral("A")}});
}

// Where each element of a written document starts, by its text; -1 for one it lacks.
std::vector<qsizetype> placesIn(const QString& path, const QStringList& elements)
{
    QFile f(path);
    std::vector<qsizetype> places;
    const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    for (const QString& e : elements)
        places.push_back(text.indexOf(e.toLatin1()));
    return places;
}

// A field number stored as a real (neither an integer nor a text) is read as the engine gives it
// and keeps the field in its place, with the rest of its row.
TEST_F(GenerateXmlCommand, AFieldNumberStoredAsARealKeepsItsRowWholeAndInItsPlace)
{
    RepositoryRows r;
    addOrderedObject(r, QStringLiteral("tdord003"), {{"zz", 2}, {"hh", 1.5}, {"aa", 1}}, {{1, "hh"}});
    insertRows(repo.connection(), r);
    const HostRun run = runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdord003"));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();

    const QString path = QDir(temp.path()).filePath(QStringLiteral("tdord/xtdord0030.XML"));
    const std::vector<qsizetype> fields =
        placesIn(path, {QStringLiteral(" <AA DOMA = \"tdcuno\" COMB = \"N\""),
                        QStringLiteral(" <HH DOMA = \"tdcuno\" COMB = \"N\""),
                        QStringLiteral(" <ZZ DOMA = \"tdcuno\" COMB = \"N\"")});
    ASSERT_TRUE(fields[0] >= 0 && fields[1] >= 0 && fields[2] >= 0);
    EXPECT_LT(fields[0], fields[1]);
    EXPECT_LT(fields[1], fields[2]);
}

// A row read again value by value (its field number a real) leaves nothing of itself to the rows
// read after it: a later table of the same batch with a field of the same name gets that name.
TEST_F(GenerateXmlCommand, ANameOfARowReadAsValuesIsItsOwnInALaterTable)
{
    RepositoryRows r;
    addOrderedObject(r, QStringLiteral("tdord003"), {{"zz", 2}, {"hh", 1.5}, {"aa", 1}}, {{1, "hh"}});
    addOrderedObject(r, QStringLiteral("tdord004"), {{"hh", 1}, {"kk", 2}}, {{1, "kk"}});
    insertRows(repo.connection(), r);
    const HostRun run = runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdord003,tdord004"));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();

    const QString path = QDir(temp.path()).filePath(QStringLiteral("tdord/xtdord0040.XML"));
    const std::vector<qsizetype> fields =
        placesIn(path, {QStringLiteral(" <HH DOMA = \"tdcuno\" COMB = \"N\""),
                        QStringLiteral(" <KK DOMA = \"tdcuno\" COMB = \"N\""), QStringLiteral(" <ZZ DOMA"),
                        QStringLiteral(" <AA DOMA")});
    EXPECT_GE(fields[0], 0);
    EXPECT_GT(fields[1], fields[0]);
    EXPECT_EQ(fields[2], -1);
    EXPECT_EQ(fields[3], -1);
}

// Table codes with letters beyond ASCII travel in one batch with a plain one, and each object
// finds its own rows.
TEST_F(GenerateXmlCommand, TableCodesWithLettersBeyondAsciiFindTheirRowsInABatch)
{
    const QStringList codes{QStringLiteral("td\u00f6rd001"), QStringLiteral("t\u00e5ord002")};
    RepositoryRows r;
    for (const QString& code : codes)
        addOrderedObject(r, code, {{"zz", 2}, {"aa", 1}}, {{1, "aa"}});
    insertRows(repo.connection(), r);
    const HostRun run = runQorx(base() << QStringLiteral("--objects")
                                       << QStringLiteral("tdcus001,") + codes.join(QLatin1Char(',')));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("XML Generation was successful  =  3\n")))
        << run.out.toStdString();
    for (const QString& code : codes) {
        SCOPED_TRACE(code.toStdString());
        const QString path =
            QDir(temp.path()).filePath(code.left(5) + QStringLiteral("/x") + code + QStringLiteral("0.XML"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(f.readAll());
        const qsizetype aa = text.indexOf(QStringLiteral(" <AA DOMA")),
                        zz = text.indexOf(QStringLiteral(" <ZZ DOMA"));
        ASSERT_TRUE(aa >= 0 && zz >= 0);
        EXPECT_LT(aa, zz);
        EXPECT_TRUE(text.contains(QStringLiteral("<DUMP-1 TARGET")));
    }
}

// A document that fails half-way (its variables are no XML) leaves nothing of itself in the ones
// written after it: each is the same as when its object is generated alone.
TEST_F(GenerateXmlCommand, DocumentsAfterAFailedOneAreTheSameAsWhenGeneratedAlone)
{
    RepositoryRows r;
    for (const char* code : {"tdord001", "tdord002", "tdord003"})
        addOrderedObject(r, QString::fromLatin1(code), {{"zz", 2}, {"aa", 1}}, {{1, "aa"}, {2, "zz"}});
    r.rows(QStringLiteral("zqmap120"))[1][QStringLiteral("vari")] = QStringLiteral("long a < b");
    insertRows(repo.connection(), r);
    const HostRun together =
        runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdord001,tdord002,tdord003"));
    EXPECT_TRUE(together.out.contains(QStringLiteral("XML Generation was successful  =  2\n")))
        << together.out.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("tdord/xtdord0020.XML"))));
    for (const char* code : {"tdord001", "tdord003"}) {
        SCOPED_TRACE(code);
        const QByteArray bytes = aloneDocument(QString::fromLatin1(code));
        EXPECT_TRUE(bytes.contains("<DUMP-2 TARGET"));
        EXPECT_EQ(documentIn(temp.path(), QString::fromLatin1(code)), bytes);
    }
}

// A source table generated in the same run (the source application is the target one) lists its
// fields, each under its table's codes, as when the table is read on its own.
TEST_F(GenerateXmlCommand, ASourceTableOfTheSameRunListsItsFieldsUnderItsCodes)
{
    RepositoryRows r;
    addOrderedObject(r, QStringLiteral("tdord003"), {{"zz", 2}, {"aa", 1}}, {{1, "aa"}});
    addOrderedObject(r, QStringLiteral("tsrcx010"), {{"kk", 1}, {"ll", 2}}, {{1, "kk"}});
    insertRows(repo.connection(), r);
    repo.connection().exec(QStringLiteral("update zqmap100 set sapp = tapp where mprf = 1"));
    const HostRun together = runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdord003,tsrcx010"));
    ASSERT_EQ(together.rc, 0) << together.err.toStdString();
    const QByteArray bytes = aloneDocument(QStringLiteral("tdord003"));
    EXPECT_TRUE(bytes.contains("tsrcx010.kk")) << bytes.toStdString();
    EXPECT_EQ(documentIn(temp.path(), QStringLiteral("tdord003")), bytes);
}

// Rules of one document that name the same source field, or source fields found in different
// ways, each get the element a rule naming that field alone gets.
struct SharedReferenceCase
{
    const char* name;
    std::vector<const char*> references; // the rules of fields aa, bb, cc in turn
};

class GenerateXmlSharedReference : public GenerateXmlCommand,
                                   public ::testing::WithParamInterface<SharedReferenceCase>
{
};

// The dump element `element` of the document of `code`.
QString elementIn(const QString& folder, const QString& code, const QString& element)
{
    const QString text = QString::fromLatin1(documentIn(folder, code));
    const qsizetype from = text.indexOf(QLatin1Char('<') + element + QStringLiteral(" TYPE = "));
    const QString end = QStringLiteral("</") + element + QLatin1Char('>');
    const qsizetype to = from < 0 ? -1 : text.indexOf(end, from);
    return to < 0 ? QString() : text.mid(from, to + end.size() - from);
}

TEST_P(GenerateXmlSharedReference, EachRuleGetsTheElementItsSourceFieldGivesAlone)
{
    const SharedReferenceCase& c = GetParam();
    RepositoryRows r;
    // A source field whose domain the dictionary lacks.
    r.add(QStringLiteral("zqddi150"), {{"appl", QStringLiteral("sapp")},
                                       {"cpac", QStringLiteral("ts")},
                                       {"cmod", QStringLiteral("rcx")},
                                       {"flno", QStringLiteral("010")},
                                       {"fdnm", QStringLiteral("lost")},
                                       {"fdno", 4},
                                       {"comb", QStringLiteral("N")},
                                       {"cdom", QStringLiteral("tslost")},
                                       {"dept", 0},
                                       {"mand", QStringLiteral("N")},
                                       {"iniv", QString()}});
    auto rules = [&r]() -> auto&
    {
        return r.rows(QStringLiteral("zqmap140"));
    };
    addOrderedObject(r, QStringLiteral("tdmem000"), {{"aa", 1}, {"bb", 2}, {"cc", 3}},
                     {{1, "aa"}, {1, "bb"}, {1, "cc"}});
    for (size_t k = 0; k < 3; ++k)
        rules()[k][QStringLiteral("mrul")] = QString::fromLatin1(c.references[k]);
    // Each reference alone, in a document of its own.
    QStringList codes{QStringLiteral("tdmem000")};
    for (size_t k = 0; k < 3; ++k) {
        const QString code = QStringLiteral("tdmem00") + QString::number(k + 1);
        addOrderedObject(r, code, {{"aa", 1}}, {{1, "aa"}});
        rules().back()[QStringLiteral("mrul")] = QString::fromLatin1(c.references[k]);
        codes << code;
    }
    insertRows(repo.connection(), r);
    const HostRun run = runQorx(base() << QStringLiteral("--objects") << codes.join(QLatin1Char(',')));
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();
    const QStringList names{QStringLiteral("AA"), QStringLiteral("BB"), QStringLiteral("CC")};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(c.references[size_t(k)]);
        const QString alone = elementIn(temp.path(), codes[k + 1], QStringLiteral("AA"));
        ASSERT_TRUE(alone.contains(QStringLiteral("<VALUE>"))) << alone.toStdString();
        QString shared = elementIn(temp.path(), codes[0], names[k]);
        shared.replace(QLatin1Char('<') + names[k], QStringLiteral("<AA"))
            .replace(QStringLiteral("</") + names[k] + QLatin1Char('>'), QStringLiteral("</AA>"));
        EXPECT_EQ(shared, alone);
    }
}

const SharedReferenceCase kSharedReferences[] = {
    {"OneFieldWithItsDomainForEveryRule", {"tsrcx010.amt", "tsrcx010.amt", "tsrcx010.amt"}},
    {"OneFieldTheDictionaryLacksForEveryRule", {"tsrcx010.nope", "tsrcx010.nope", "tsrcx010.nope"}},
    {"OneFieldWhoseDomainIsLackingForEveryRule", {"tsrcx010.lost", "tsrcx010.lost", "tsrcx010.lost"}},
    {"AFieldFoundAndOneLackingTakingTurns", {"tsrcx010.amt", "tsrcx010.nope", "tsrcx010.amt"}},
    {"FieldsOfDifferentDomainsTakingTurns", {"tsrcx010.cuno", "tsrcx010.stat", "tsrcx010.cuno"}},
    {"TheSameFieldWithBlanksAround", {"tsrcx010.amt", " tsrcx010.amt", "tsrcx010.amt  "}},
};

INSTANTIATE_TEST_SUITE_P(References, GenerateXmlSharedReference, ::testing::ValuesIn(kSharedReferences),
                         [](const auto& info) { return std::string(info.param.name); });

// A target field listed twice gets one entry for its dumps: the second is refused with the
// dictionary's error 457 in the log, and the document is written with the fields that stood. An
// object whose log holds an error is not written successfully: the run counts it under ERRORS,
// tells how many errors it logged and, having written no object whole, fails.
TEST_F(GenerateXmlCommand, AFieldListedTwiceIsKeptOnceAndTheSecondRefusedIn457)
{
    RepositoryRows r;
    addOrderedObject(r, QStringLiteral("tdtwi001"), {{"aa", 1}, {"bb", 2}, {"aa", 3}, {"bb", 4}},
                     {{1, "aa"}, {1, "bb"}});
    insertRows(repo.connection(), r);
    const QString log = temp.file(QStringLiteral("run.log"));
    const HostRun run = runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdtwi001")
                                       << QStringLiteral("--log") << log);
    EXPECT_EQ(run.rc, 1) << run.err.toStdString();
    EXPECT_TRUE(
        run.out.contains("\t\tTotal No. Of Mapping Objects for which XML Generation was successful  =  0\n"))
        << run.out.toStdString();
    EXPECT_TRUE(
        run.out.contains("\t\tTotal No. Of Mapping Objects that had ERRORS while XML GENERATAION    =  1\n"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Generated: \n")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("qorx generate-xml: 2 error(s) logged; 1 object(s) were not written"))
        << run.err.toStdString();
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QString logText = QString::fromLatin1(logFile.readAll());
    EXPECT_EQ(logText.count(QStringLiteral(" 457")), 2) << logText.toStdString();
    EXPECT_FALSE(logText.contains(QStringLiteral("SUCCESSFULLY"))) << logText.toStdString();
    QFile doc(QDir(temp.path()).filePath(QStringLiteral("tdtwi/xtdtwi0010.XML")));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(doc.readAll());
    EXPECT_EQ(text.count(QStringLiteral("<AA TYPE = ")), 1) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("<BB TYPE = ")), 1) << text.toStdString();
}

// A run that writes one object and leaves another out did not do all it was asked: it fails,
// and the object it could write is written all the same.
TEST_F(GenerateXmlCommand, ARunThatLeavesAnObjectOutFailsAndWritesTheOthers)
{
    RepositoryRows r;
    addOrderedObject(r, QStringLiteral("tdgoo001"), {{"aa", 1}, {"bb", 2}}, {{1, "aa"}});
    addOrderedObject(r, QStringLiteral("tdtwi001"), {{"aa", 1}, {"aa", 2}}, {{1, "aa"}});
    insertRows(repo.connection(), r);
    const HostRun run = runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdgoo001,tdtwi001"));
    EXPECT_EQ(run.rc, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Generated: tdgoo001,")) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("1 object(s) were not written")) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("tdgoo/xtdgoo0010.XML"))));
}

// An object named with --objects that a run writing the others leaves out (none in the profile,
// named in another letter case than its code, or of a status the option does not take) fails the
// run, each named with why and what takes it; the others are written all the same.
TEST_F(GenerateXmlCommand, AnObjectNamedButLeftOutFailsTheRunAndSaysWhy)
{
    RepositoryRows r;
    addOrderedObject(r, QStringLiteral("tdgoo001"), {{"aa", 1}}, {{1, "aa"}});
    addOrderedObject(r, QStringLiteral("tdmod001"), {{"aa", 1}}, {{1, "aa"}});
    insertRows(repo.connection(), r);
    repo.connection().exec(QStringLiteral("update zqmap120 set stat = ? where tcmod = ?"),
                           {QStringLiteral("M"), QStringLiteral("mod")});
    const struct
    {
        const char* objects;
        int rc;
        const char* said; // on standard error, or nothing
    } cases[] = {
        {"tdgoo001", 0, nullptr},
        {"tdgoo001,tdnon001", 1, "tdnon001: no mapping object in profile 1 (--traverse"},
        {"tdgoo001,TDMOD001", 1,
         "TDMOD001: no mapping object in profile 1 under this code; tdmod001 has one"},
        {"tdgoo001,tdmod001", 1, "tdmod001: skipped, its status M is not among those the option takes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.objects);
        const QString written = QDir(temp.path()).filePath(QStringLiteral("tdgoo/xtdgoo0010.XML"));
        QFile::remove(written);
        const HostRun run = runQorx(base() << QStringLiteral("--objects") << QLatin1String(c.objects));
        EXPECT_EQ(run.rc, c.rc) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("Generated: tdgoo001,\n")) << run.out.toStdString();
        EXPECT_TRUE(QFile::exists(written));
        if (c.said)
            EXPECT_TRUE(run.err.contains(QLatin1String(c.said))) << run.err.toStdString();
        else
            EXPECT_FALSE(run.err.contains(QStringLiteral("skipped"))) << run.err.toStdString();
    }
}

// An M-script on the base table tdord001 with the members tdord001 and tdord002, in profile 1.
void addMScript(RepositoryRows& r)
{
    const QString v = QStringLiteral("v001"), rele = QStringLiteral("01"), c = QStringLiteral("cust");
    for (const char* member : {"tdord001", "tdord002"}) {
        const QString code = QString::fromLatin1(member);
        addPlainTable(r, QStringLiteral("tapp"), code);
        addHeader(r, 1, v, rele, c, code, QStringLiteral("V"), QStringLiteral("migrate tsrcx010"), 1);
        r.add(QStringLiteral("zqmap170"), {{"mprf", 1},
                                           {"vers", v},
                                           {"rele", rele},
                                           {"cust", c},
                                           {"bpac", QStringLiteral("td")},
                                           {"bmod", QStringLiteral("ord")},
                                           {"bflno", QStringLiteral("001")},
                                           {"cpac", code.mid(0, 2)},
                                           {"cmod", code.mid(2, 3)},
                                           {"cflno", code.mid(5, 3)}});
        r.add(QStringLiteral("zqmap140"), {{"mprf", 1},
                                           {"vers", v},
                                           {"rele", rele},
                                           {"cust", c},
                                           {"tcpac", code.mid(0, 2)},
                                           {"tcmod", code.mid(2, 3)},
                                           {"tflno", code.mid(5, 3)},
                                           {"dnum", 1},
                                           {"fdnm", QStringLiteral("name")},
                                           {"mrul", QStringLiteral("tsrcx010.cuno")},
                                           {"type", 0},
                                           {"stat", QStringLiteral("A")}});
    }
    r.add(QStringLiteral("zqmap130"), {{"mprf", 1},
                                       {"vers", v},
                                       {"rele", rele},
                                       {"cust", c},
                                       {"tcpac", QStringLiteral("td")},
                                       {"tcmod", QStringLiteral("ord")},
                                       {"tflno", QStringLiteral("001")},
                                       {"scpac", QStringLiteral("ts")},
                                       {"scmod", QStringLiteral("rcx")},
                                       {"sflno", QStringLiteral("010")},
                                       {"icod", QStringLiteral("S")},
                                       {"qury", QStringLiteral("select tsrcx010.* from tsrcx010")}});
}

// "Generated:" names the objects whose documents the run wrote, those the summary counts as
// successful: an M-script by its object, once; nothing of an M-script whose document failed,
// although its writer had listed its members by then.
TEST_F(GenerateXmlCommand, GeneratedNamesOnlyTheObjectsWritten)
{
    RepositoryRows r;
    addMScript(r);
    insertRows(repo.connection(), r);
    const struct
    {
        const char* name;
        // The variables of the M-script: a line holding "<" is no XML, and the document fails.
        const char* variables;
        int rc;
        const char* successful;
        const char* generated;
    } cases[] = {
        {"an M-script written", "long var.n", 0, "=  1\n", "Generated: tdord001,\n"},
        {"an M-script whose document fails", "long a < b", 1, "=  0\n", "Generated: \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.connection().exec(QStringLiteral("update zqmap120 set vari = ? where tcmod = ?"),
                               {QString::fromLatin1(c.variables), QStringLiteral("ord")});
        const HostRun run =
            runQorx(base() << QStringLiteral("--objects") << QStringLiteral("tdord001,tdord002"));
        EXPECT_EQ(run.rc, c.rc) << run.err.toStdString();
        EXPECT_TRUE(
            run.out.contains(QStringLiteral("Total No. Of Mapping Objects for which XML Generation was "
                                            "successful  ") +
                             QLatin1String(c.successful)))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.endsWith(QLatin1String(c.generated))) << run.out.toStdString();
    }
}

TEST_F(GenerateXmlCommand, BadArgumentsAreRefused)
{
    struct Case
    {
        const char* name;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {"NeitherRangeNorList", base(), "give either --range or --objects"},
        {"Both", base() << QStringLiteral("--objects") << QStringLiteral("a") << QStringLiteral("--range")
                        << QStringLiteral("a") << QStringLiteral("b") << QStringLiteral("c") << QStringLiteral("d")
                        << QStringLiteral("e") << QStringLiteral("f"),
         "give either --range or --objects"},
        {"ShortRange", base() << QStringLiteral("--range") << QStringLiteral("a") << QStringLiteral("b"),
         "--range needs 6 values"},
        {"UnknownArgument", base() << QStringLiteral("--objects") << QStringLiteral("a") << QStringLiteral("--fast"),
         "unknown option --fast"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HostRun r = runQorx(c.args);
        EXPECT_NE(r.rc, 0);
        EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message))) << r.err.toStdString();
    }
}

} // namespace

namespace {

// generate-xml on both engines, over the sample rows.
class GenerateXmlOn : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (!IsSkipped())
            insertRows(connection(), sampleRows());
    }
    HostRun generate(const QString& out, const QStringList& more)
    {
        QDir().mkpath(out);
        return runQorx(QStringList{QStringLiteral("generate-xml"), QStringLiteral("--repo"), repoString(),
                                   QStringLiteral("--profile"), QStringLiteral("1"), QStringLiteral("--out"),
                                   out, QStringLiteral("--include-2gb-check"), QStringLiteral("--log"),
                                   out + QStringLiteral("/run.log")} +
                       more);
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    qorx::test::TempDir temp;
};

// A table listed twice in the dictionary's table list is one table: its document is the one it
// gets when listed once (each field, index and rule once, its row size counted once), and it is
// written and counted once, in a list and in a range alike.
TEST_P(GenerateXmlOn, ATableListedTwiceInTheDictionaryIsGeneratedOnceWithItsFieldsOnce)
{
    const QStringList selections[] = {
        {QStringLiteral("--objects"), QStringLiteral("tdcus001")},
        {QStringLiteral("--range"), QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("001"),
         QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("001")},
    };
    const QString document = QStringLiteral("/tdcus/xtdcus0010.XML");
    QByteArray once[2];
    for (int k = 0; k < 2; ++k) {
        const QString out = temp.file(QStringLiteral("once%1").arg(k));
        const HostRun r = generate(out, selections[k]);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        once[k] = fileBytes(out + document);
    }
    connection().exec(
        QStringLiteral("insert into zqddi140 (appl, cpac, cmod, flno) values (?, ?, ?, ?)"),
        {QStringLiteral("tapp"), QStringLiteral("td"), QStringLiteral("cus"), QStringLiteral("001")});
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(selections[k].first().toStdString());
        const QString out = temp.file(QStringLiteral("twice%1").arg(k));
        const HostRun r = generate(out, selections[k]);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.endsWith(QStringLiteral("Generated: tdcus001,\n"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("XML Generation was successful  =  1\n")))
            << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("TOTAL          =  1\n"))) << r.out.toStdString();
        const QByteArray log = fileBytes(out + QStringLiteral("/run.log"));
        EXPECT_FALSE(log.contains("\tERROR")) << log.constData();
        EXPECT_EQ(fileBytes(out + document), once[k]);
    }
}

// Each engine's rows are put in order by the program where the order is certain, and by the engine
// where two rows tie.
TEST_P(GenerateXmlOn, FieldsAndDumpsFollowTheirNumbersWhateverOrderTheRowsWereStoredIn)
{
    RepositoryRows r;
    // Stored neither in number nor in name order, dump 2 before dump 1.
    addOrderedObject(r, QStringLiteral("tdord001"), {{"zz", 3}, {"mm", 1}, {"aa", 2}},
                     {{2, "zz"}, {1, "zz"}, {1, "aa"}, {2, "mm"}});
    // Two fields share a number: their order is the engine's, and they stay beside each other
    // after the field numbered before them; the table before it in the same run keeps its order.
    addOrderedObject(r, QStringLiteral("tdord002"), {{"cc", 2}, {"bb", 2}, {"aa", 1}, {"dd", 3}},
                     {{1, "dd"}});
    // A field numbered below zero comes before one numbered zero.
    addOrderedObject(r, QStringLiteral("tdord004"), {{"pp", 300}, {"nn", -2}, {"oo", 0}}, {{1, "oo"}});
    insertRows(connection(), r);
    const QString out = temp.file(QStringLiteral("out"));
    const HostRun run =
        generate(out, {QStringLiteral("--objects"), QStringLiteral("tdcus001,tdord001,tdord002")});
    ASSERT_EQ(run.rc, 0) << run.err.toStdString();

    const QString first = QDir(out).filePath(QStringLiteral("tdord/xtdord0010.XML"));
    const std::vector<qsizetype> fields = placesIn(
        first, {QStringLiteral(" <MM DOMA"), QStringLiteral(" <AA DOMA"), QStringLiteral(" <ZZ DOMA")});
    ASSERT_TRUE(fields[0] >= 0 && fields[1] >= 0 && fields[2] >= 0);
    EXPECT_LT(fields[0], fields[1]);
    EXPECT_LT(fields[1], fields[2]);
    const std::vector<qsizetype> dumps =
        placesIn(first, {QStringLiteral("<DUMP-1 TARGET"), QStringLiteral("<DUMP-2 TARGET")});
    ASSERT_TRUE(dumps[0] >= 0 && dumps[1] >= 0);
    EXPECT_LT(dumps[0], dumps[1]);

    const QString second = QDir(out).filePath(QStringLiteral("tdord/xtdord0020.XML"));
    const std::vector<qsizetype> shared =
        placesIn(second, {QStringLiteral(" <AA DOMA"), QStringLiteral(" <BB DOMA"),
                          QStringLiteral(" <CC DOMA"), QStringLiteral(" <DD DOMA")});
    ASSERT_TRUE(shared[0] >= 0 && shared[1] >= 0 && shared[2] >= 0 && shared[3] >= 0);
    EXPECT_LT(shared[0], std::min(shared[1], shared[2]));
    EXPECT_LT(std::max(shared[1], shared[2]), shared[3]);

    // Read without a table whose rows tie, so that the program puts them in order.
    const QString apart = temp.file(QStringLiteral("apart"));
    const HostRun alone = generate(apart, {QStringLiteral("--objects"), QStringLiteral("tdcus001,tdord004")});
    ASSERT_EQ(alone.rc, 0) << alone.err.toStdString();
    const std::vector<qsizetype> signs =
        placesIn(QDir(apart).filePath(QStringLiteral("tdord/xtdord0040.XML")),
                 {QStringLiteral(" <NN DOMA"), QStringLiteral(" <OO DOMA"), QStringLiteral(" <PP DOMA")});
    ASSERT_TRUE(signs[0] >= 0 && signs[1] >= 0 && signs[2] >= 0);
    EXPECT_LT(signs[0], signs[1]);
    EXPECT_LT(signs[1], signs[2]);
}

// A run writes each document into the folder it makes for it, with the permissions a document has
// always had whatever the creation mask; a later run over the same folders replaces each document
// whole with the text a fresh run gives, keeps the permissions the user gave it, refuses and keeps
// one marked read-only, and leaves nothing else behind.
TEST_P(GenerateXmlOn, ASecondRunOverTheFoldersOfTheFirstReplacesEachDocumentWhole)
{
    const QStringList objects{QStringLiteral("--objects"), QStringLiteral("tdcus001")};
    const QString out = temp.file(QStringLiteral("out"));
    const QString document = out + QStringLiteral("/tdcus/xtdcus0010.XML");
    auto permissions = [](const QString& path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    auto entries = [&out] {
        return QDir(out + QStringLiteral("/tdcus")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    {
        const mode_t before = ::umask(077);
        const HostRun r = generate(out, objects);
        ::umask(before);
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    }
    const QByteArray first = fileBytes(document);
    EXPECT_EQ(permissions(document), mode_t(0644));

    auto changeRule = [this](const char* rule) {
        connection().exec(QStringLiteral("update zqmap140 set mrul = ? where fdnm = ? and dnum = ?"),
                          {QString::fromLatin1(rule), QStringLiteral("cuno"), 1});
    };
    changeRule("tsrcx010.stat");
    ASSERT_TRUE(QFile::setPermissions(document, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup));
    const HostRun second = generate(out, objects);
    ASSERT_EQ(second.rc, 0) << second.err.toStdString();
    const QString fresh = temp.file(QStringLiteral("fresh"));
    ASSERT_EQ(generate(fresh, objects).rc, 0);
    EXPECT_NE(fileBytes(document), first);
    EXPECT_EQ(fileBytes(document), fileBytes(fresh + QStringLiteral("/tdcus/xtdcus0010.XML")));
    EXPECT_EQ(permissions(document), mode_t(0640));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("xtdcus0010.XML")});

    const QByteArray kept = fileBytes(document);
    ASSERT_TRUE(QFile::setPermissions(document, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    changeRule("tsrcx010.amt");
    const HostRun refused = generate(out, objects);
    EXPECT_EQ(refused.rc, 1) << refused.out.toStdString();
    EXPECT_TRUE(refused.out.contains(QStringLiteral("had ERRORS while XML GENERATAION    =  1\n")))
        << refused.out.toStdString();
    EXPECT_EQ(fileBytes(document), kept);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("xtdcus0010.XML")});
}

QORX_INSTANTIATE_REPOSITORY_TEST(GenerateXmlOn);

} // namespace

namespace {

// The generator driven by name, as a host that knows only class and member names drives it; its
// log stream comes from a typed value.
class InvokeGenerator : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        if (!IsSkipped())
            insertRows(connection(), sampleRows());
    }
    QStringList invoke(const QStringList& extra) const
    {
        return QStringList{QStringLiteral("invoke"),
                           QStringLiteral("Qorx20XMLGenerator.ClsXMLGenerator"),
                           QStringLiteral("ConnectionString=") + repoString(),
                           QStringLiteral("MigrationProfile=1"),
                           QStringLiteral("XMLPath=") + temp.path(),
                           QStringLiteral("ListOfMappingObjectsSelected=tdcus001")} +
               extra + QStringList{QStringLiteral("GenerateXMLFile")};
    }
    static QByteArray fileBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    qorx::test::TempDir temp;
};

TEST_P(InvokeGenerator, LogStreamFromAPathIsWrittenAndAppended)
{
    const QString log = temp.file(QStringLiteral("gen.log"));
    const HostRun first = runQorx(invoke({QStringLiteral("LogFileName=stream:") + log}));
    ASSERT_EQ(first.rc, 0) << first.out.toStdString() << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith(QStringLiteral("Result: True\n"))) << first.out.toStdString();
    EXPECT_TRUE(QFile::exists(QDir(temp.path()).filePath(QStringLiteral("tdcus/xtdcus0010.XML"))));
    const QByteArray once = fileBytes(log);
    EXPECT_TRUE(once.startsWith("(1.)\t")) << once.constData();
    EXPECT_TRUE(once.contains("XML Generation was successful  =  1\r\n")) << once.constData();

    // A second run appends to the file (letters of the name in any case).
    const HostRun second = runQorx(invoke({QStringLiteral("logfilename=stream:") + log}));
    ASSERT_EQ(second.rc, 0) << second.err.toStdString();
    EXPECT_TRUE(fileBytes(log).startsWith(once));
    EXPECT_EQ(fileBytes(log).count("XML Generation was successful  =  1\r\n"), 2);
}

TEST_P(InvokeGenerator, WithoutALogStreamTheRunEndsInError91)
{
    const HostRun r = runQorx(invoke({}));
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(
        r.out.contains(QStringLiteral("ErrorDescription: 91-Object variable or With block variable not set")))
        << r.out.toStdString() << r.err.toStdString();
}

TEST_P(InvokeGenerator, StreamInAMissingFolderIsAClearError)
{
    const HostRun r =
        runQorx(invoke({QStringLiteral("LogFileName=stream:") + temp.file(QStringLiteral("no/gen.log"))}));
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("qorx invoke: error 76: Path not found: ")))
        << r.err.toStdString();
}

QORX_INSTANTIATE_REPOSITORY_TEST(InvokeGenerator);

} // namespace
