// ValidateAndImport's refusals: each with its number and text, the repository and the folder
// unchanged; and the log layouts it accepts.

#include "ImportFolderBuilder.h"
#include "ImportTestSupport.h"
#include "QtPrinters.h"
#include "RepositoryFixture.h"
#include "db/Varbinary.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qorx;
using namespace qorx::test;

namespace {

using FolderChange = std::function<void(FolderBuilder&)>;
using RepositoryChange = std::function<void(db::Connection&)>;
using ComponentChange = std::function<void(impexp::clsImport&, const QString& folder)>;

// Adds a row that can clash with the folder's profile. Version B61A and release 01 are fixed and
// match the folder's, so a caller sets up a clash through the number, the two applications or
// `cust`.
void addProfile(db::Connection& c, int mprf, const char* sapp, const char* tapp, const char* cust)
{
    fixture::insertRow(c, QStringLiteral("zqmap100"),
                       {mprf, sapp, tapp, "B61A", "01", cust, "", "", "", "stored", "N", 1,
                        db::varbinary::fromText(QStringLiteral("x"))});
}

// The log as the builder writes it, with line `at` replaced (or removed when `line` is null).
FolderChange logLine(int at, const char* line)
{
    // Captures `at` and `line` by value because the change sits in a static table and runs long
    // after logLine has returned; `line` must therefore be a string literal or null. The index
    // counts from 0 in the standard log: 0 is the result word, 1 opens the file block, 3 is the
    // second listed file, 13 the revisions line and 14 the new profile line. Inserting a line into
    // that log would shift these cases.
    return [=](FolderBuilder& b) {
        QStringList log = b.standardLog();
        if (line)
            log[at] = QLatin1String(line);
        else
            log.removeAt(at);
        // Hands the whole edited list back to the builder, so a log set earlier on the same
        // builder is replaced, not merged.
        b.log(log);
    };
}

// One refused import. An empty function means that step is left out; the test applies them in the
// order repository, folder, component.
struct Refusal
{
    const char* name;
    // Runs on the builder before anything is written to disk.
    FolderChange folder;
    // When set, the case also gets its own repository, so the added rows cannot reach the other
    // cases.
    RepositoryChange repository;
    // Runs after the folder is written and the path is set, so it can delete a written file or
    // point the component elsewhere.
    ComponentChange component;
    int number;
    // "%1" stands for the folder.
    QString description;
};

// These two texts must stay above Refusals: the table copies them while it is initialized, and
// statics of one file are initialized in the order they are defined.
const QString Corrupted = QStringLiteral("ValidateAndImport - Incorrect Log File or Log File Corrupted");
const QString NotEnoughData = QStringLiteral(
    "Import Migration Profile - Zqmap100.dat file is not having enough data or file is corrupted");

const Refusal Refusals[] = {
    {"EmptyPath", nullptr, nullptr, [](impexp::clsImport& i, const QString&) { i.setPath(QString()); }, 1,
     "ValidateAndImport - Path Not Found "},
    {"MissingFolder", nullptr, nullptr,
     [](impexp::clsImport& i, const QString& f) { i.setPath(f + QStringLiteral("-gone")); }, 1,
     "ValidateAndImport - Path Not Found %1-gone"},
    {"NoLog", nullptr, nullptr,
     [](impexp::clsImport&, const QString& f) {
         // The log has to be deleted after the write, since the builder is what puts it there.
         QFile::remove(QDir(f).filePath(QStringLiteral("ExportMR.log")));
     },
     2, "ValidateAndImport - Log File Missing ExportMR.log"},
    {"ExportThatFailed", logLine(0, "ERRORS"), nullptr, nullptr, 3,
     "Importing Can not Continue -- Objects Exported are incorrect"},
    {"FailedInSmallLetters", logLine(0, "errors"), nullptr, nullptr, 3,
     "Importing Can not Continue -- Objects Exported are incorrect"},
    {"SuccessWithATrailingBlank", logLine(0, "SUCCESS "), nullptr, nullptr, 4, Corrupted},
    {"NoFileBlock", logLine(1, "--TESTFILE--"), nullptr, nullptr, 4, Corrupted},
    {"SecondListedFileMissing", logLine(3, "Zqmap999.dat"), nullptr, nullptr, 5,
     "ValidateAndImport - At least one or more Data Files are missing Zqmap999.dat"},
    {"ListedFileOutsideTheFolder", logLine(3, "../ExportMR.log"), nullptr, nullptr, 4, Corrupted},
    {"ApplicationCodeWithASlash", [](FolderBuilder& b) { b.applications({"ERP/62"}); }, nullptr, nullptr, 4,
     Corrupted},
    {"ApplicationCodeOfTwoDots", [](FolderBuilder& b) { b.applications({".."}); }, nullptr, nullptr, 4,
     Corrupted},
    {"RevisionLineWithTwo", logLine(13, "ExportRevisions=2"), nullptr, nullptr, 4, Corrupted},
    {"RevisionLineInSmallLetters", logLine(13, "exportrevisions=0"), nullptr, nullptr, 4, Corrupted},
    {"NoNewProfileLine", logLine(14, nullptr), nullptr, nullptr, 4, Corrupted},
    {"NewProfileThatIsNoNumber", logLine(14, "ExportToNewProfile=abc"), nullptr, nullptr, 999,
     "UnSpecified Error : --ValidateAndImport--13   Type mismatch: ExportToNewProfile \"abc\" is not a "
     "number"},
    {"NewProfileBeyond16Bits", logLine(14, "ExportToNewProfile=40000"), nullptr, nullptr, 999,
     "UnSpecified Error : --ValidateAndImport--6   Overflow: ExportToNewProfile \"40000\" is beyond the "
     "16-bit "
     "range"},
    {"LogEndingInsideTheFileBlock",
     [](FolderBuilder& b) {
         // The block is never closed, so reading runs on past the third and last line; the text
         // names that line.
         b.log({"SUCCESS", "--TESTFILES--", "Zqmap100.dat"});
     },
     nullptr, nullptr, 999,
     "UnSpecified Error : --ValidateAndImport--62   Input past end of file: ExportMR.log ends after line 3"},
    {"ProfileLineOf17Values",
     [](FolderBuilder& b) {
         // A profile line must hold exactly 18 values: dropping the last leaves 17, and the next
         // case appends one to make 19. Both give the same refusal.
         QStringList p = FolderBuilder::profile("5", "ERP62", "ERP62", "B61A", "01", "CUS1");
         p.removeLast();
         b.profiles({p});
     },
     nullptr, nullptr, 100, NotEnoughData},
    {"ProfileLineOf19Values",
     [](FolderBuilder& b) {
         b.profiles({FolderBuilder::profile("5", "ERP62", "ERP62", "B61A", "01", "CUS1") << "extra"});
     },
     nullptr, nullptr, 100, NotEnoughData},
    {"EmptyProfileLine",
     [](FolderBuilder& b) {
         // The first line is valid and the second has no values at all, so a good first profile
         // does not excuse a bad later one.
         b.profiles({FolderBuilder::profile("5", "ERP62", "ERP62", "B61A", "01", "CUS1"), {}});
     },
     nullptr, nullptr, 100, NotEnoughData},
    {"EmptyProfileFile", [](FolderBuilder& b) { b.profiles({}); }, nullptr, nullptr, 999,
     "UnSpecified Error : --ValidateAndImport--9   Subscript out of range: Zqmap100.dat holds no profile"},
    {"ProfileNumberBeyond16Bits",
     [](FolderBuilder& b) {
         // The range is the signed one, up to 32767. 70000 is beyond it, and so is the 40000 of
         // the log case above, which would still fit 16 bits without a sign.
         b.profiles({FolderBuilder::profile("70000", "ERP62", "ERP62", "B61A", "01", "CUS1")});
     },
     nullptr, nullptr, 999,
     "UnSpecified Error : --ValidateAndImport--6   Overflow: Zqmap100.dat line 1: mprf \"70000\" is beyond "
     "the "
     "16-bit range"},
    {"ProfileOfTheApplicationsExists", nullptr,
     [](db::Connection& c) { addProfile(c, 1, "ERP62", "ERP62", "STND"); }, nullptr, 6,
     "Import Migration Profile - Migration Profile already existing for this Source and Target ERP62 - "
     "ERP62"},
    {"OverwriteAndUnderProfileBoth", nullptr, nullptr,
     [](impexp::clsImport& i, const QString&) {
         // Either flag alone selects a way to import; the refusal is for the pair.
         i.setOverWriteProfile(true);
         i.setCreateUpdateProfile(true);
     },
     8, "Import Migration Profile - OverWriteProfile and CreateUpdateProfile cannot both be set"},
    {"NothingToOverwrite", nullptr, nullptr,
     [](impexp::clsImport& i, const QString&) { i.setOverWriteProfile(true); }, 7,
     "Import Migration Profile - No Migration Profile to overwrite for ERP62 - ERP62"},
    {"OverwriteWhereOnlyOtherProfilesOfTheApplicationsExist", nullptr,
     [](db::Connection& c) {
         // Both rows share the folder's applications, but neither has its number 5 or its customer
         // CUS1, so neither is taken as the profile to overwrite. Without the flag, one such row
         // is enough for refusal 6.
         addProfile(c, 1, "ERP62", "ERP62", "STND");
         addProfile(c, 2, "ERP62", "ERP62", "OTHR");
     },
     [](impexp::clsImport& i, const QString&) { i.setOverWriteProfile(true); }, 7,
     "Import Migration Profile - No Migration Profile to overwrite for ERP62 - ERP62"},
    {"ParentProfileMissing", nullptr, nullptr,
     [](impexp::clsImport& i, const QString&) {
         i.setCreateUpdateProfile(true);
         // The blanks around the number are deliberate: the expected text shows a bare 77, so the
         // value is trimmed before use.
         i.setParentProfileforImport(QStringLiteral(" 77 "));
     },
     9, "Import Migration Profile - Parent Profile 77 not found"},
    {"NoConnection", nullptr, nullptr, [](impexp::clsImport& i, const QString&) { i.setConnection(nullptr); },
     999,
     "UnSpecified Error : --ValidateAndImport--91   Object variable or With block variable not set: "
     "DataConnection"},
    {"KeysChanged", nullptr, [](db::Connection& c) { addProfile(c, 5, "X", "Y", "OTHR"); }, nullptr, 99,
     "Import Migration Profile -- Either Migration Profile Number or VRC is Changed\r\nSuggession : Access "
     "Changes "
     "using the Properties NewVRCDetails and OldVRCDetails"},
};

class ImportValidation : public ImportTest
{
protected:
    // The valid starting point of the cases: one profile whose keys read 5_B61A_01_CUS1. Nothing
    // is on disk until write(), so a case can still change the profiles, the log or the files.
    FolderBuilder baseFolder(const QString& folder)
    {
        FolderBuilder b(folder);
        b.profiles({FolderBuilder::profile("5", "ERP62", "ERP62", "B61A", "01", "CUS1")});
        return b;
    }
};

TEST_P(ImportValidation, EachRefusalHasItsNumberAndTextAndChangesNothing)
{
    int n = 0;
    for (const Refusal& r : Refusals) {
        SCOPED_TRACE(r.name);
        // A case that adds rows gets a repository of its own.
        std::unique_ptr<TestRepository> own;
        // Cases that add no rows share the receiving repository. That works only as long as each
        // refusal leaves it untouched, which the row comparison at the end of the loop checks.
        std::shared_ptr<db::Connection> c = m_receiving;
        if (r.repository) {
            own = std::make_unique<TestRepository>(engine());
            c = db::Connection::open(own->connectionString());
            r.repository(*c);
        }
        // Taken after the case's own rows are added, so only a change made by the import itself
        // shows up as a difference.
        const QStringList before = tableRows(*c, allTables());

        // A new folder per case (case1, case2 and so on) keeps files of one case out of the next.
        FolderBuilder b = baseFolder(m_temp.file(QStringLiteral("case%1").arg(++n)));
        if (r.folder)
            r.folder(b);
        const QString folder = b.write();
        impexp::clsImport i;
        i.setConnection(c);
        i.setPath(folder);
        if (r.component)
            r.component(i, folder);
        // Taken after the component change, because that step may itself delete a file, as NoLog
        // does.
        const auto bytes = folderBytes(folder);

        EXPECT_FALSE(i.ValidateAndImport());
        EXPECT_EQ(i.errorNumber(), r.number);
        // Works on a copy because the table is const. For MissingFolder, "%1-gone" becomes the
        // folder's path followed by "-gone".
        EXPECT_EQ(i.errorDescription(), QString(r.description).replace(QStringLiteral("%1"), folder));
        // Empty because nothing was loaded; a successful import leaves an entry here.
        EXPECT_EQ(i.rollBackInfo(), QString());
        EXPECT_EQ(tableRows(*c, allTables()), before);
        EXPECT_EQ(folderBytes(folder), bytes);
    }
}

struct Accepted
{
    // The test compares this name to pick the one case that is expected to fail later, so renaming
    // that case means changing the test too.
    const char* name;
    FolderChange folder;
    // The folder's own keys; a case overrides them only when its log gives a new number.
    const char* newKeys = "5_B61A_01_CUS1";
};

const Accepted AcceptedLogs[] = {
    {"SuccessInSmallLetters", logLine(0, "success")},
    {"FirstLineNeitherWordSkipsTheFileBlock",
     [](FolderBuilder& b) {
         // The file is taken away and the log lists no files, so its absence can only come to
         // light during loading.
         b.remove(QStringLiteral("Zqmap150.dat"));
         b.log({"DONE", "--APPLS--", "--ENDAPPLS--", "ExportRevisions=0", "ExportToNewProfile=0"});
         // The missing global function file is only found when the import reads it.
     }},
    {"EmptyFileBlock",
     [](FolderBuilder& b) {
         // The markers are there with no name between them, so there is no file to look for.
         b.log({"SUCCESS", "--TESTFILES--", "--END TESTFILES--", "--APPLS--", "--ENDAPPLS--",
                "ExportRevisions=0", "ExportToNewProfile=0"});
     }},
    // Only "=0" exactly means no new number.
    {"AnyCharacterBehindTheNewProfileWord", logLine(14, "ExportToNewProfile:9"), "9_B61A_01_CUS1"},
    {"ListedNameInOtherLetters", logLine(3, "ZQMAP100.DAT")},
};

TEST_P(ImportValidation, LogsOfTheseLayoutsAreRead)
{
    int n = 0;
    for (const Accepted& a : AcceptedLogs) {
        SCOPED_TRACE(a.name);
        // Each case needs an empty repository: an accepted import stores the profile, and the next
        // one for the same applications would be refused with number 6.
        TestRepository repository(engine());
        FolderBuilder b = baseFolder(m_temp.file(QStringLiteral("ok%1").arg(++n)));
        a.folder(b);
        impexp::clsImport i;
        i.setConnection(db::Connection::open(repository.connectionString()));
        i.setPath(b.write());
        const bool ok = i.ValidateAndImport();
        // Here the log is accepted but the load then fails. Number 899 from LoadToMAP150, rather
        // than 5 for a missing data file, shows that validation was passed.
        if (QLatin1String(a.name) == QLatin1String("FirstLineNeitherWordSkipsTheFileBlock")) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(i.errorNumber(), 899);
            EXPECT_TRUE(i.errorDescription().startsWith(
                QStringLiteral("Unspecified Error : --LoadToMAP150-- 53   File not found")))
                << i.errorDescription().toStdString();
        } else {
            EXPECT_TRUE(ok) << i.errorNumber() << " " << i.errorDescription().toStdString();
            EXPECT_EQ(i.newVrcDetails(), QLatin1String(a.newKeys));
        }
    }
}

TEST_P(ImportValidation, TheLogFillsApplicationsAndScmEnabledAndTheNewNumber)
{
    const QString folder = baseFolder(m_temp.file(QStringLiteral("f")))
                               .applications({"ERPA", "LEG", "ERPA"})
                               .revisions(true)
                               .newProfile(QStringLiteral("15"))
                               .write();
    // Taken keys stop the validation before anything is loaded.
    addProfile(receiving(), 15, "X", "Y", "OTHR");
    auto i = importer(folder);
    // Both are preset to values that differ from the log's, so the checks below prove that the log
    // overwrites what the caller set.
    i->setScmEnabled(false);
    i->setApplications(QStringLiteral("OLD"));
    EXPECT_FALSE(i->ValidateAndImport());
    EXPECT_EQ(i->errorNumber(), 99);
    // The codes keep the log's order and the repeated ERPA is not dropped.
    EXPECT_EQ(i->applications(), QStringLiteral("ERPA|LEG|ERPA"));
    EXPECT_TRUE(i->scmEnabled());
    // The old keys still show the folder's number 5, although the log asks for 15.
    EXPECT_EQ(i->oldVrcDetails(), QStringLiteral("5_B61A_01_CUS1"));
    // The log's number replaces the folder's; 15 is taken, so the next after the highest.
    EXPECT_EQ(i->newVrcDetails(), QStringLiteral("16_B61A_01_CUS1"));
}

TEST_P(ImportValidation, ANewComponentHoldsTheDefaultsAndErrorsStayAfterASuccess)
{
    impexp::clsImport fresh;
    EXPECT_EQ(fresh.errorNumber(), 0);
    EXPECT_EQ(fresh.errorDescription(), QString());
    EXPECT_EQ(fresh.oldVrcDetails(), QString());
    EXPECT_EQ(fresh.newVrcDetails(), QString());
    EXPECT_EQ(fresh.applications(), QString());
    EXPECT_EQ(fresh.rollBackInfo(), QString());
    EXPECT_FALSE(fresh.createUpdateProfile());
    EXPECT_FALSE(fresh.overWriteProfile());
    EXPECT_FALSE(fresh.scmEnabled());
    EXPECT_EQ(fresh.depthofParentProfileforImport(), 0);
    EXPECT_EQ(fresh.profiletoOverwrite(), 0);

    const QString folder = baseFolder(m_temp.file(QStringLiteral("f"))).write();
    auto i = importer(folder);
    // Neither this number nor the data path below hinders the import, and the number is still 5
    // afterwards.
    i->setProfiletoOverwrite(5);
    i->setZelkDataPath(QStringLiteral("/nowhere"));
    i->setOverWriteProfile(true);
    // The receiving repository is empty, so there is no profile to overwrite.
    EXPECT_FALSE(i->ValidateAndImport());
    EXPECT_EQ(i->errorNumber(), 7);
    i->setOverWriteProfile(false);
    // The same component is used again: the refusal stored nothing, so a plain import of the
    // folder now goes through.
    EXPECT_TRUE(i->ValidateAndImport());
    // A success does not reset the error number, so callers must go by the return value and not by
    // errorNumber().
    EXPECT_EQ(i->errorNumber(), 7);
    EXPECT_EQ(i->profiletoOverwrite(), 5);
    // The entry names the imported profile 5 and ends with the separator, character 1.
    EXPECT_EQ(i->rollBackInfo(), QStringLiteral("MAP5") + Sep);
}

// Tests written with TEST_P run only for the parameters a suite is instantiated with.
QORX_INSTANTIATE_REPOSITORY_TEST(ImportValidation);

} // namespace
