// What an import stores: the profile that an overwrite replaces, codes, re-parented chains,
// renumbered records, parents and foreign keys, inheritance rows, library and global functions.

#include "ExportFolderReader.h"
#include "ImportTestSupport.h"
#include "ProfileImporter.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "db/Varbinary.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qorx;
using namespace qorx::test;

namespace {

// Callers pass twelve values, from the profile number to its depth; the binary thirteenth column
// is added here. Values seven to nine are the parent's VRC, left empty for a profile with no
// parent.
void addProfile(db::Connection& c, const QVariantList& values)
{
    QVariantList v = values;
    v << db::varbinary::fromText(QStringLiteral("x"));
    fixture::insertRow(c, QStringLiteral("zqmap100"), v);
}

// Joins each row's columns with '|', as in "12|orno|keep", so that a whole result compares with a
// QStringList. Rows keep the query's order, so a query that expects several needs an order by.
QStringList rows(db::Connection& c, const QString& sql)
{
    QStringList out;
    db::Rows r = c.query(sql);
    while (r.next()) {
        QStringList values;
        // NULL shows as <null> and stays apart from an empty text, which leaves nothing between
        // its bars.
        for (int i = 0; i < r.columnCount(); ++i)
            values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

class ImportProfile : public ImportTest
{
protected:
    QStringList stored(const QString& sql) { return rows(receiving(), sql); }
};

// The folder's key 12_B70A_01_CUST meets two stored profiles: 12, of other applications and VRC,
// and 30, with the same ones. The overwrite goes by applications and VRC, so the records land
// under 30 and those of 12 stay.
TEST_P(ImportProfile, OverwriteReplacesTheProfileOfTheApplicationsAndVrcOnly)
{
    const QString folder = exportFolder({.profile = exportfixture::CustomerProfile, .single = true});
    db::Connection& c = receiving();
    // Profile 12 of other applications: the folder's number, not its profile.
    addProfile(c, {12, "X", "Y", "Z1", "01", "OTHR", "", "", "", "unrelated", "N", 1});
    fixture::insertRow(c, "zqmap140",
                       {12, "Z1", "01", "OTHR", "td", "sls", "400", 1, "orno", "keep", 0, "A", ""});
    // Profile 30 has the folder's applications and VRC: it is the one replaced.
    addProfile(c, {30, "LEG", "ERPA", "B70A", "01", "CUST", "", "", "", "replaced", "Y", 1});
    // The rows planted for profile 30 and for LEG differ from what the folder brings, so a
    // leftover can be told from a replacement.
    fixture::insertRow(c, "zqmap140",
                       {30, "B70A", "01", "CUST", "td", "sls", "400", 1, "old", "gone", 0, "A", ""});
    fixture::insertRow(c, "zqlib100",
                       {30, "B70A", "01", "CUST", "lib.old", "", "", "1/1/2026", "", "", "M", ""});
    fixture::insertRow(c, "zqddi100", {"LEG", "old legacy", "", "", "", 0});
    fixture::insertRow(c, "zqlgy140", {"LEG", "zq", "tbl", "OLD", "old", "", "", "", ""});
    fixture::insertRow(c, "zqlgy115", {"KITM", "old text", "P", "9"});
    fixture::insertRow(c, "zqlgy115", {"OTHR", "other", "A", "B"});

    auto i = importer(folder);
    i->setOverWriteProfile(true);
    ASSERT_TRUE(i->ValidateAndImport()) << i->errorNumber() << " " << i->errorDescription().toStdString();
    // The two lists go entry for entry: the folder's key, then the key it is stored under, here
    // number 12 to 30.
    EXPECT_EQ(i->oldVrcDetails(), QStringLiteral("12_B70A_01_CUST"));
    EXPECT_EQ(i->newVrcDetails(), QStringLiteral("30_B70A_01_CUST"));
    // Only the two dictionaries are listed, as profile 30 existed already. A created profile adds
    // an entry such as MAP21 in the renumbering test.
    EXPECT_EQ(i->rollBackInfo(), QStringLiteral("DDILEG") + Sep + "DDIERPA" + Sep);

    EXPECT_EQ(stored("select mprf, fdnm, mrul from zqmap140 order by mprf, fdnm"),
              (QStringList{"12|orno|keep", "30|orno|tdsls400.orno"}));
    EXPECT_EQ(stored("select mprf, fnam from zqlib100"), QStringList{"30|lib.a"});
    // Profile 30 keeps its own description; what the overwrite exchanges are the records under its
    // number.
    EXPECT_EQ(stored("select mprf, dsca from zqmap100 order by mprf"),
              (QStringList{"12|unrelated", "30|replaced"}));
    // The application's dictionary is the folder's, not the folder's beside the old one.
    EXPECT_EQ(stored("select flno from zqlgy140"), QStringList{"CUSTOMER"});
    EXPECT_EQ(stored("select dsca from zqddi100 where appl = 'LEG'"), QStringList{"Legacy system"});
    EXPECT_EQ(stored("select code, dsca, ival, oval from zqlgy115 order by code"),
              (QStringList{"KITM|Item type|P|1", "OTHR|other|A|B"}));
}

// Code and ival together tell rows apart: with KITM M stored, the folder's KITM P is still missing
// and gets added.
TEST_P(ImportProfile, NewProfilesAddMissingCodesAndKeepStoredOnes)
{
    const QString folder = exportFolder();
    fixture::insertRow(receiving(), "zqlgy115", {"KITM", "stored", "M", "2"});
    fixture::insertRow(receiving(), "zqlgy115", {"OTHR", "other", "A", "B"});
    ASSERT_TRUE(validateAndImport(folder).ok);
    EXPECT_EQ(stored("select code, dsca, ival, oval from zqlgy115 order by code, ival"),
              (QStringList{"KITM|stored|M|2", "KITM|Item type|P|1", "OTHR|other|A|B"}));

    // Imported again under new keys: a pair the repository holds is neither added nor replaced.
    receiving().exec(QStringLiteral("update zqlgy115 set dsca = 'kept' where code = 'KITM' and ival = 'P'"));
    auto i = importer(folder);
    i->setCreateUpdateProfile(true);
    i->setParentProfileforImport(QStringLiteral("12"));
    // The first import took the folder's keys, so this one stops with 99 for a review of the new
    // ones. ImportProfile on the same importer then goes on with them.
    EXPECT_FALSE(i->ValidateAndImport());
    EXPECT_EQ(i->errorNumber(), 99);
    ASSERT_TRUE(i->ImportProfile()) << i->errorDescription().toStdString();
    EXPECT_EQ(stored("select code, dsca from zqlgy115 where ival = 'P'"), QStringList{"KITM|kept"});
}

// The folder's topmost profile, 10, gets the VRC of stored profile 50 as its parent, while 11 and
// 12 keep following 10 and 11.
TEST_P(ImportProfile, AChainUnderAnExistingProfileKeepsItsShapeAndTheFolderIsNotWritten)
{
    const QString folder = exportFolder();
    db::Connection& c = receiving();
    // 49 <- 50; 49's parent VRC is NULL, the top of its chain.
    fixture::insertRow(c, "zqmap100",
                       {49, "ERPA", "ERPA", "R0", "01", "TOP", QVariant(), QVariant(), QVariant(), "top", "N",
                        1, db::varbinary::fromText(QStringLiteral("x"))});
    addProfile(c, {50, "ERPA", "ERPA", "R1", "01", "ROOT", "R0", "01", "TOP", "root", "N", 2});
    // Read before the password is set, so the later comparison also shows that the password has
    // not reached a file of the folder.
    const auto bytes = folderBytes(folder);

    auto i = importer(folder);
    i->setCreateUpdateProfile(true);
    i->setParentProfileforImport(QStringLiteral("50"));
    i->setDatabasePassword(QStringLiteral("not-to-be-written"));
    ASSERT_TRUE(i->ValidateAndImport()) << i->errorNumber() << " " << i->errorDescription().toStdString();
    EXPECT_EQ(folderBytes(folder), bytes);
    // This is the depth stored with profile 50. The new profiles count on from it: 10 gets 3, 11
    // gets 4 and 12 gets 5.
    EXPECT_EQ(i->depthofParentProfileforImport(), 2);
    // The topmost profile's version ends in U; no key had to be reviewed.
    EXPECT_EQ(i->newVrcDetails(),
              QStringLiteral("10_B70U_01_BASE") + Sep + "11_B70A_01_MIDL" + Sep + "12_B70A_01_CUST");

    // The bound leaves out the stored 49 and 50. Profile 10 now has version B70U, so verf of
    // profile 11 must say B70U too, or its parent could not be found.
    EXPECT_EQ(stored("select mprf, vers, verf, relf, cusf, deph from zqmap100 where mprf < 49 order by mprf"),
              (QStringList{"10|B70U|R1|01|ROOT|3", "11|B70A|B70U|01|BASE|4", "12|B70A|B70A|01|MIDL|5"}));
    // One row for each step up from profile 12, which is itself level 1. The climb passes from the
    // imported profiles to the stored ones after level 3 and ends at 49.
    EXPECT_EQ(
        stored("select levl, vers, cust, pprf from zqmap101 where mprf = 12 order by levl"),
        (QStringList{"1|B70A|CUST|12", "2|B70A|MIDL|11", "3|B70U|BASE|10", "4|R1|ROOT|50", "5|R0|TOP|49"}));
}

// Number 12 is taken, so that profile moves to 21, past the highest stored number, 20. The VRC
// B70A_01_MIDL is taken, so profile 11 keeps its number and gets another VRC. Profile 10 meets no
// clash and keeps both.
TEST_P(ImportProfile, RenumberedProfilesTakeTheirRecordsAlong)
{
    db::Connection& c = receiving();
    addProfile(c, {12, "X", "Y", "Z1", "01", "OTHR", "", "", "", "number taken", "N", 1});
    addProfile(c, {20, "X", "Z", "B70A", "01", "MIDL", "", "", "", "VRC taken", "N", 1});
    const QString folder = exportFolder();
    auto i = importer(folder);
    EXPECT_FALSE(i->ValidateAndImport());
    EXPECT_EQ(i->errorNumber(), 99);
    // Taken after the stop with 99, so the comparison below shows that reading the two key lists
    // stores nothing.
    const QStringList before = receivingRows();
    EXPECT_EQ(i->oldVrcDetails(),
              QStringLiteral("10_B70A_01_BASE") + Sep + "11_B70A_01_MIDL" + Sep + "12_B70A_01_CUST");
    EXPECT_EQ(i->newVrcDetails(),
              QStringLiteral("10_B70A_01_BASE") + Sep + "11_B011_S_Zelk" + Sep + "21_B70A_01_CUST");
    EXPECT_EQ(receivingRows(), before);

    ASSERT_TRUE(i->ImportProfile()) << i->errorNumber() << " " << i->errorDescription().toStdString();
    // The created profiles come last, child before parent and under their new numbers: 21 stands
    // where the folder has 12.
    EXPECT_TRUE(i->rollBackInfo().endsWith(QStringLiteral("MAP21") + Sep + "MAP11" + Sep + "MAP10" + Sep));
    // The planted rows are described as "taken" and drop out of the like. The new VRC of 11 must
    // show twice: in its own row and as the parent of 21.
    EXPECT_EQ(
        stored(
            "select mprf, vers, rele, cust, verf, relf, cusf, scme from zqmap100 where dsca like '%profile' "
            "order by mprf"),
        (QStringList{"10|B70A|01|BASE||||N", "11|B011|S|Zelk|B70A|01|BASE|Y",
                     "21|B70A|01|CUST|B011|S|Zelk|Y"}));
    // Inheritance rows use the new keys as well: level 2 names B011_S_Zelk, not the folder's
    // B70A_01_MIDL.
    EXPECT_EQ(stored("select levl, vers, rele, cust, pprf from zqmap101 where mprf = 21 order by levl"),
              (QStringList{"1|B70A|01|CUST|21", "2|B011|S|Zelk|11", "3|B70A|01|BASE|10"}));
    // A development version follows its profile's new version.
    EXPECT_EQ(stored("select mprf, vers, rele, cust, dver, drel, dcus from zqmap105 order by mprf"),
              (QStringList{"11|B011|S|Zelk|D011|01|MIDL", "21|B70A|01|CUST|D70A|01|CUST"}));
    EXPECT_EQ(stored("select distinct mprf, vers, cust from zqmap140 order by mprf"),
              (QStringList{"10|B70A|BASE", "21|B70A|CUST"}));
    EXPECT_EQ(stored("select mprf, cust, revi from zqmap110 order by revi"),
              (QStringList{"21|CUST|1", "21|CUST|2"}));
    // Here lib.b stays with 11, which is imported as a profile of its own; the flattened folder of
    // the next test puts it under 12.
    EXPECT_EQ(stored("select mprf, fnam from zqlib100 order by mprf"),
              (QStringList{"10|lib.a", "11|lib.b", "21|lib.a"}));
}

// The folder holds profile 12 alone but brings along the functions it inherits, so lib.b is keyed
// 11 with no profile 11 beside it. The import has to store it under 12_B70A_01_CUST.
TEST_P(ImportProfile, InheritedFunctionsOfAFlattenedProfileTakeItsKey)
{
    const QString folder =
        exportFolder({.profile = exportfixture::CustomerProfile, .single = true, .traverse = true});
    // The record of lib.b carries its own profile's key (11, MIDL).
    EXPECT_TRUE(fileBytes(QDir(folder).filePath("Zqlib100.dat")).contains(":MPRF:11\r\n"));
    // A row the import updates rather than adds.
    fixture::insertRow(receiving(), "zqlib100",
                       {12, "B70A", "01", "CUST", "lib.a", "stored", "x", "1/1/2020", "old()", "", "V", "c"});
    ASSERT_TRUE(validateAndImport(folder).ok);
    EXPECT_EQ(stored("select mprf, vers, cust, fnam, dsca, fdef from zqlib100 order by fnam"),
              (QStringList{"12|B70A|CUST|lib.a|Customer A|function a2()",
                           "12|B70A|CUST|lib.b|Middle B|function b()"}));
}

// One damage to a good folder: in `file`, `from` gives way to `to`. The error must have `number`
// and begin with `description`, which can therefore stop where the text starts to vary.
struct BadFolder
{
    const char* name;
    const char* file;
    QByteArray from;
    QByteArray to;
    int number;
    const char* description;
};

// The literals are split after \x01 because a hex escape takes in every hex digit that follows, so
// "\x01B70A" would be read as one oversized character. Changing the field item to dsca gives two
// rules the same key.
const BadFolder BadFolders[] = {
    {"ParentThatIsNoProfileOfTheFolder", "Zqmap100.dat",
     "MIDL\x01"
     "B70A\x01"
     "01\x01"
     "BASE",
     "MIDL\x01"
     "ZZZZ\x01"
     "01\x01"
     "NONE",
     802,
     "Error : --ImportProfile-- Parent Profile is missing: ZZZZ_01_NONE (the parent of 11_B70A_01_MIDL) is "
     "no "
     "profile of the folder"},
    {"RecordOfNoProfileOfTheFolder", "Zqmap140.dat", ":MPRF:10\r\n", ":MPRF:77\r\n", 899,
     "Unspecified Error : --LoadToMAP120_130_140_160-- 5   Zqmap140.dat line 1: the record's profile key "
     "77_B70A_01_BASE is no profile of the folder"},
    {"LibraryRecordOfNoProfileOfTheFolder", "Zqlib105.dat", ":MPRF:10\r\n", ":MPRF:77\r\n", 899,
     "Unspecified Error : --ImportProfile-- 5   Zqlib105.dat line 1: the record's profile key "
     "77_B70A_01_BASE is no "
     "profile of the folder"},
    {"DuplicateRecordKey", "Zqmap140.dat", ":FDNM:item\r\n", ":FDNM:dsca\r\n", 899,
     "Unspecified Error : --LoadToMAP120_130_140_160-- -2147467259   Zqmap140.dat line "},
    {"OwnerTooLongForTheCipher", "Zqmap100.dat", "jsmith", QByteArray(130, 'j'), 899,
     "Unspecified Error : --ImportProfile-- "},
};

// The cases share one receiving repository, so each must leave it empty for the next. Each damages
// its own numbered copy, so that the edits do not add up.
TEST_P(ImportProfile, AFolderThatCannotBeStoredAsItIsChangesNothing)
{
    const QString good = exportFolder();
    int n = 0;
    for (const BadFolder& b : BadFolders) {
        SCOPED_TRACE(b.name);
        const QString folder = copyFolder(good, m_temp.file(QStringLiteral("bad%1").arg(++n)));
        editFile(folder, QLatin1String(b.file), b.from, b.to);
        const ImportRun run = validateAndImport(folder);
        EXPECT_FALSE(run.ok);
        EXPECT_EQ(run.errorNumber, b.number);
        EXPECT_TRUE(run.errorDescription.startsWith(QLatin1String(b.description)))
            << run.errorDescription.toStdString();
        EXPECT_EQ(receivingRows(), QStringList());
    }
}

// Inheritance rows of a new profile can fail in two ways: its own row exists already (801), or the
// climb through the parents meets a VRC without a profile (802). Neither may leave a change
// behind.
TEST_P(ImportProfile, InheritanceRowsThatExistOrParentsThatDoNotAreRefused)
{
    const QString folder = exportFolder({.profile = exportfixture::BaseProfile});
    // A stray inheritance row of the number the profile is created under.
    fixture::insertRow(receiving(), "zqmap101", {10, 1, "Z", "Z", "Z", 10});
    QStringList before = receivingRows();
    ImportRun run = validateAndImport(folder);
    EXPECT_EQ(run.errorNumber, 801);
    EXPECT_EQ(
        run.errorDescription,
        QStringLiteral("Error : --InsertInMap101-- Profile By Parent Profile Duplicate records not allowed"));
    EXPECT_EQ(receivingRows(), before);

    // The stray row has to go, or it could still stop the second import with 801.
    receiving().exec(QStringLiteral("delete from zqmap101"));
    // The parent profile's own parent VRC names no profile.
    addProfile(receiving(), {50, "X", "X", "R1", "01", "ROOT", "GONE", "01", "GONE", "root", "N", 2});
    before = receivingRows();
    auto i = importer(folder);
    i->setCreateUpdateProfile(true);
    i->setParentProfileforImport(QStringLiteral("50"));
    EXPECT_FALSE(i->ValidateAndImport());
    EXPECT_EQ(i->errorNumber(), 802);
    EXPECT_EQ(i->errorDescription(), QStringLiteral("Error : --InsertInMap101-- Parent Profile is missing"));
    EXPECT_EQ(receivingRows(), before);
}

// Runs this one load step by itself. A function name already stored is no failure: its definition
// and help stay, unlike a library function, whose stored row an import updates.
TEST_P(ImportProfile, GlobalFunctionsKeepTheStoredDefinition)
{
    fixture::insertRow(receiving(), "zqmap150", {"glob.round", "stored", "help"});
    auto i = importer(exportFolder());
    EXPECT_TRUE(i->LoadToMAP150());
    EXPECT_EQ(stored("select func, defn, help from zqmap150"), QStringList{"glob.round|stored|help"});
    // The step looks in the path set at the time of the call and reports a missing file as 899,
    // with the cause after the method's name.
    i->setPath(m_temp.file(QStringLiteral("none")));
    EXPECT_FALSE(i->LoadToMAP150());
    EXPECT_EQ(i->errorNumber(), 899);
    EXPECT_TRUE(i->errorDescription().startsWith(
        QStringLiteral("Unspecified Error : --LoadToMAP150-- 53   File not found")));
}

// A host may set both key lists itself and call ImportProfile directly. Entries are paired by
// position, so the counts must agree, and each key needs four parts; 10_B70A_01 has three.
TEST_P(ImportProfile, HostKeyListsThatDoNotPairUpAreRefused)
{
    const QString folder = exportFolder({.profile = exportfixture::BaseProfile});
    auto i = importer(folder);
    i->setOldVrcDetails(QStringLiteral("10_B70A_01_BASE"));
    i->setNewVrcDetails(QStringLiteral("10_B70A_01_BASE") + Sep + "11_X_Y_Z");
    EXPECT_FALSE(i->ImportProfile());
    EXPECT_EQ(i->errorDescription(),
              QStringLiteral("Unspecified Error : --ImportProfile-- 9   Subscript out of range: "
                             "OldVRCDetails has 1 entries and NewVRCDetails 2; they go entry "
                             "for entry"));
    // The old list still has its one entry, so the counts now agree and the check of the key's
    // form is reached.
    i->setNewVrcDetails(QStringLiteral("10_B70A_01"));
    EXPECT_FALSE(i->ImportProfile());
    EXPECT_EQ(i->errorDescription(),
              QStringLiteral("Unspecified Error : --ImportProfile-- 9   Subscript out of range: "
                             "NewVRCDetails entry 1 \"10_B70A_01\" is not a profile key "
                             "(number_version_release_customer)"));
    i->setNewVrcDetails(QStringLiteral("15_B70A_01_BASE"));
    EXPECT_TRUE(i->ImportProfile()) << i->errorDescription().toStdString();
    EXPECT_EQ(stored("select mprf from zqmap100"), QStringList{"15"});
    EXPECT_EQ(stored("select distinct mprf from zqmap140"), QStringList{"15"});
}

// Progress tells every file the import stores, once, with the rows that came from it, and every
// application after its files: loaded from the folder with their rows, or kept.
TEST_P(ImportProfile, ProgressTellsEachFileWithItsRowsAndEachApplication)
{
    const QString folder = exportFolder();
    // With a header for ERPA stored, the import keeps that application's dictionary and must not
    // tell its files; LEG is not stored yet and gets loaded.
    fixture::insertRow(receiving(), "zqddi100", {"ERPA", "stored", "", "", "", 0});
    impexp::ImportProperties properties;
    properties.path = folder;
    properties.lastModifiedUser = QStringLiteral("importer");
    impexp::ProfileImporter importer(&receiving(), properties);
    std::vector<impexp::ImportProgress> told;
    // Each progress is copied for the checks after the import. The vector is captured by reference
    // and has to live as long as the import runs.
    importer.setProgressObserver([&told](const impexp::ImportProgress& p) { told.push_back(p); });
    impexp::ImportError error;
    ASSERT_TRUE(importer.validateAndImport(error)) << error.description.toStdString();

    // Every file stored feeds one table alone, which was empty before (zqddi100 but for ERPA).
    const QRegularExpression dictionary(QStringLiteral("^(zqddi\\d{3}|zqlgy1[45]\\d)(.+)\\.dat$"));
    QStringList files;
    QMap<QString, qint64> applicationRows;
    QStringList applications;
    for (const impexp::ImportProgress& p : told) {
        SCOPED_TRACE(p.name.toStdString());
        if (p.kind == impexp::ImportProgress::Kind::Application) {
            applications << p.name +
                                (p.loaded ? " loaded " + QString::number(p.rows) : QStringLiteral(" kept"));
            // The sum grows as files are told, so this holds only if an application comes after
            // all its files. For a kept one value() gives 0, which it must report.
            EXPECT_EQ(p.rows, applicationRows.value(p.name));
            continue;
        }
        files << p.name;
        if (const QRegularExpressionMatch m = dictionary.match(p.name); m.hasMatch()) {
            EXPECT_EQ(
                receiving()
                    .scalar("select count(*) from " + m.captured(1) + " where appl = ?", {m.captured(2)})
                    .toLongLong(),
                p.rows);
            applicationRows[m.captured(2)] += p.rows;
        } else {
            EXPECT_EQ(receiving().scalar("select count(*) from " + p.name.toLower().left(8)).toLongLong(),
                      p.rows);
        }
    }
    // Taken out of the exported list is what the import does not store from a file: Zqmap101.dat,
    // as inheritance rows are made for the keys in use, and the files of the kept ERPA.
    QStringList listed = readExportLog(folder).files;
    listed.removeAll(QStringLiteral("Zqmap101.dat"));
    // Runs backwards because removeAt shifts later entries down, and a forward loop would skip
    // one.
    for (qsizetype i = listed.size() - 1; i >= 0; --i)
        if (listed[i].endsWith(QLatin1String("ERPA.dat")))
            listed.removeAt(i);
    // Sorting takes the order out of the comparison but leaves duplicates in, so a file told twice
    // still fails.
    listed.sort(Qt::CaseInsensitive);
    QStringList sortedFiles = files;
    sortedFiles.sort(Qt::CaseInsensitive);
    EXPECT_EQ(sortedFiles, listed);
    // The fixture's legacy application: header, source, one table with its file and column.
    EXPECT_EQ(applications, (QStringList{"LEG loaded 5", "ERPA kept"}));
}

QORX_INSTANTIATE_REPOSITORY_TEST(ImportProfile);

} // namespace
