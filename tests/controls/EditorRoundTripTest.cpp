/*
 * Runs one mapping object through the whole chain against a real repository: a reader builds its
 * XML from the tables, the presenter shows it and gives it back, and a saver writes it. The rows
 * of the profile are listed before and after, and the two lists must be equal. Reader and saver
 * are created by name and driven by named properties, so a misspelt name shows only at run time.
 * Each stage uses the text of the one before, and fatal checks stop the test where a stage fails.
 */
#include "PresenterHarness.h"

#include "ComponentRegistry.h"
#include "FileSystem.h"
#include "RepositoryFixture.h"
#include "TestRepository.h"
#include "TextStream.h"

#include <QFile>

using namespace qorx;
using namespace qorx::mapeditor;

namespace {

// Every row of the object tables of profile 2 but the header's save time, one text per row.
QStringList rowsOfProfileTwo(db::Connection& c)
{
    // Each column list serves both as the select list and as the sort order, so two calls on equal
    // data give equal lists. A column missing here is not compared.
    const char* const tables[][2] = {
        {"zqmap120", "mprf, vers, rele, cust, tcpac, tcmod, tflno, prtx, stat, lusr, vari, stbl, comt, txtn, isms, logn"},
        {"zqmap130", "mprf, vers, rele, cust, tcpac, tcmod, tflno, scpac, scmod, sflno, icod, qury, txtn"},
        {"zqmap140", "mprf, vers, rele, cust, tcpac, tcmod, tflno, dnum, fdnm, mrul, type, stat, txtn"},
        {"zqmap160", "mprf, vers, rele, cust, tcpac, tcmod, tflno, func, txtn"},
    };
    QStringList out;
    for (const auto& t : tables) {
        db::Rows rows = c.query(QStringLiteral("select %1 from %2 where mprf = ? order by %1")
                                    .arg(QString::fromLatin1(t[1]), QString::fromLatin1(t[0])),
                                {2});
        while (rows.next()) {
            QStringList values;
            // A null would turn into an empty string, so it gets a text of its own; otherwise a
            // save that changed null to empty would go unnoticed.
            for (int i = 0; i < rows.columnCount(); ++i)
                values << (rows.isNull(i) ? QStringLiteral("<null>") : rows.value(i).toString());
            out << QString::fromLatin1(t[0]) + QLatin1Char(' ') + values.join(QLatin1Char('|'));
        }
    }
    return out;
}

class EditorRoundTrip : public test::RepositoryTest
{
protected:
    void SetUp() override
    {
        test::RepositoryTest::SetUp();
        // Skipping in the base SetUp only returns from that function. Without this check the lines
        // below would go on to use the connection of a skipped test.
        if (IsSkipped())
            return;
        test::fixture::buildRepositoryFixture(connection());
        // Without revision control the saver writes the profile's own rows.
        connection().exec(QStringLiteral("update zqmap100 set scme = ? where mprf = ?"), {QStringLiteral("N"), 2});
    }
};

TEST_P(EditorRoundTrip, ObjectReadShownAndSavedUnchangedKeepsItsRows)
{
    test::TempDir temp;
    // The listing is taken after the fixture is built and before the object is read, so a change
    // made by any stage, the reader included, shows up in the comparison.
    const QStringList before = rowsOfProfileTwo(connection());

    auto reader = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.MappingObject"));
    late::setProperty(reader.get(), QStringLiteral("ConnectionString"), repoString());
    late::setProperty(reader.get(), QStringLiteral("MOProfile"), 2);
    late::setProperty(reader.get(), QStringLiteral("MOName"), QStringLiteral("tcibd001"));
    late::setProperty(reader.get(), QStringLiteral("User"), QStringLiteral("admin"));
    late::setProperty(reader.get(), QStringLiteral("MOEditMode"), 1);
    ASSERT_TRUE(late::call(reader.get(), QStringLiteral("GetMOXML")).toBool());

    test::ScriptedPrompter prompter;
    test::ScriptedDialogs dialogs;
    test::RecordingHost host;
    ProcessEditor editor;
    EditorPresenter presenter(prompter, dialogs, host, editor);
    presenter.setTargetTable(QStringLiteral("tcibd001"));
    presenter.setMappingObjectXML(late::property(reader.get(), QStringLiteral("MOXML")).toString());
    presenter.setEdit(true);
    presenter.ShowControl();
    // Opening the rules page and going back sends the dumps through the grid as well, so the round
    // trip covers more than the condition page. The check between the two switches proves that the
    // page was not refused.
    presenter.pageSwitched(1);
    ASSERT_EQ(presenter.state().page, 1);
    presenter.pageSwitched(0);
    const QString returned = presenter.mappingObjectXML();
    // The copy names its encoding and holds the text in it.
    QFile copy(paths::join(paths::tempFolder(), QStringLiteral("tcibd001.xml")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + returned.toUtf8());

    auto saver = ComponentRegistry::instance().create(QStringLiteral("ZelkMappingObjects.UpdateMO"));
    late::setProperty(saver.get(), QStringLiteral("ConnectionString"), repoString());
    late::setProperty(saver.get(), QStringLiteral("MigrationProfile"), 2);
    late::setProperty(saver.get(), QStringLiteral("User"), QStringLiteral("admin"));
    late::setProperty(saver.get(), QStringLiteral("MappingObjectName"), QStringLiteral("tcibd001"));
    // The saver gets the text from the presenter and not the reader's, so an alteration made by
    // the editor would reach the tables.
    late::setProperty(saver.get(), QStringLiteral("MappingObject"), returned);
    ASSERT_TRUE(late::call(saver.get(), QStringLiteral("SaveMappingObject")).toBool())
        << late::property(saver.get(), QStringLiteral("MappingObjectError")).toString().toStdString();
    EXPECT_EQ(rowsOfProfileTwo(connection()), before);
    EXPECT_EQ(presenter.firstError().number, 0);
}

// A TEST_P runs only once its suite is instantiated.
QORX_INSTANTIATE_REPOSITORY_TEST(EditorRoundTrip);

} // namespace
