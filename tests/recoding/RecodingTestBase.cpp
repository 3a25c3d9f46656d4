/*
 * Puts the fixture rows and a ready selection in place before each recoding test, and gives the
 * tests short ways to add rules, read rows back, fill the grid and apply it. The fixture is built
 * first, since the profile's selection is then read from zqmap100 over the same connection. The
 * helpers share one session: picking a profile or domains writes it and a fill reads it, so a test
 * must change its selection before it fills.
 */
#include "RecodingTestBase.h"

#include "Clock.h"
#include "RuleApplier.h"
#include "RuleGrid.h"

#include <gtest/gtest.h>

namespace qorx::test {

namespace fx = fixture;

void RecodingTest::SetUp()
{
    RepositoryTest::SetUp();
    // A skip or a fatal failure in the base returns here like a normal end, so it must be asked
    // for; otherwise the fixture would be built on a repository that may not be ready.
    if (IsSkipped() || HasFatalFailure())
        return;
    fx::buildRepositoryFixture(connection());
    Clock::setFixed(kRecodingNow);
    session.RepositoryConnString = repoString();
    session.WindowsUser = QStringLiteral("Recoder");
    session.LoginUser = QStringLiteral("admin");
    session.LoginPassword = QStringLiteral("admin1");
    session.SelCode = QStringLiteral("KITM");
    // Compared part by part: tcibd001 splits into tc, ibd and 001, and each part lies within its
    // range.
    session.SelPackFrom = QStringLiteral("aa");
    session.SelPackTo = QStringLiteral("zz");
    session.SelModFrom = QStringLiteral("aaa");
    session.SelModTo = QStringLiteral("zzz");
    session.SelTabFrom = QStringLiteral("000");
    session.SelTabTo = QStringLiteral("999");
    pick(fx::CustomerProfile);
    chooseDomains({{"tc", "dsca"}});
}

void RecodingTest::TearDown()
{
    // GoogleTest calls TearDown even when SetUp returned early, so this may run without the clock
    // having been fixed.
    Clock::reset();
    RepositoryTest::TearDown();
}

void RecodingTest::pick(int profile)
{
    db::Rows r = connection().query(
        QStringLiteral("select tapp, scme, vers, rele, cust from zqmap100 where mprf = ?"), {profile});
    // ASSERT_TRUE leaves only this method, not the calling test; for a profile without a row the
    // session keeps its former selection.
    ASSERT_TRUE(r.next());
    session.SelProfile = qint16(profile);
    session.SelTargetAppl = r.value(0).toString();
    session.SelScme = r.value(1).toString();
    session.SelVers = r.value(2).toString();
    session.SelRele = r.value(3).toString();
    session.SelCust = r.value(4).toString();
}

// Sets the list and its joined text together, so that the two forms of the selection agree.
void RecodingTest::chooseDomains(const QList<recoding::DomainEntry>& domains)
{
    session.SelDomainList = domains;
    QStringList texts;
    for (const auto& d : domains)
        texts << d.text();
    session.SelDomains = texts.join(QLatin1Char(';'));
}

QStringList RecodingTest::rows(const QString& sql, const QVariantList& params)
{
    QStringList out;
    db::Rows r = connection().query(sql, params);
    while (r.next()) {
        QStringList values;
        // A NULL needs its own mark, because toString() would give an empty text for it, just as
        // for a stored empty text.
        for (int i = 0; i < r.columnCount(); ++i)
            values << (r.isNull(i) ? QStringLiteral("<null>") : r.value(i).toString());
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

void RecodingTest::exec(const QString& sql, const QVariantList& params)
{
    connection().exec(sql, params);
}

void RecodingTest::addRule(int profile, const QString& cust, const QString& table, int dump,
                           const QString& field, const QVariant& rule, int type, const QString& vers)
{
    // The table name is cut by position: tdsls400 becomes td, sls and 400. The values carry no
    // column names, so their order matters.
    fx::insertRow(connection(), QStringLiteral("zqmap140"),
                  {profile, vers, fx::Release, cust, table.left(2), table.mid(2, 3), table.mid(5), dump,
                   field, rule, type, QStringLiteral("A")});
}

void RecodingTest::addHeader(int profile, const QString& cust, const QString& table, int isms)
{
    fx::insertRow(connection(), QStringLiteral("zqmap120"),
                  {profile, fx::Version, fx::Release, cust, table.left(2), table.mid(2, 3), table.mid(5),
                   QStringLiteral("migrate ") + table, QStringLiteral("M"), QStringLiteral("admin"),
                   QStringLiteral("12/14/2026 9:00:00 AM"), QString(""), table, QStringLiteral("comment"),
                   QVariant(), isms, QString("")});
}

// Each call builds a new grid, so rules added since the last fill are seen.
recoding::RuleGrid RecodingTest::fill()
{
    recoding::RuleGrid grid;
    grid.FillFieldsGrid(session);
    return grid;
}

void RecodingTest::applyAll()
{
    recoding::RuleApplier(session).UpdateRules(recoding::RuleApplier::rowsOf(fill()));
}

} // namespace qorx::test
