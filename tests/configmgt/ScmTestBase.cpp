/*
 * Gives the revision control tests a filled repository, a fixed clock and a component connected to
 * that repository. The helpers call the component with the fixture's customer profile and VRC,
 * while rows and exec go to the database directly.
 */
#include "ScmTestBase.h"

#include "Clock.h"
#include "ComponentRegistry.h"
#include "StatementFaults.h"

namespace qorx::test {

namespace fx = fixture;

void ScmTest::SetUp()
{
    RepositoryTest::SetUp();
    // A skip or fatal failure in the base SetUp merely returns from that function, so it must be
    // checked before the connection is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    fx::buildRepositoryFixture(connection());
    Clock::setFixed(kScmNow);
    m_object = newComponent();
    // A typed view of the object that m_object owns; it is valid only as long as that object.
    m_scm = qobject_cast<scm::QorxSConfigMgt*>(m_object.get());
    ASSERT_NE(m_scm, nullptr);
}

void ScmTest::TearDown()
{
    // The component goes first, while the repository it is connected to still exists.
    m_object.reset();
    Clock::reset();
    RepositoryTest::TearDown();
}

std::unique_ptr<QObject> ScmTest::newComponent(const QString& connectionString)
{
    auto object = ComponentRegistry::instance().create(QStringLiteral("Qorx20ConfigMgt.QorxSConfigMgt"));
    late::setProperty(object.get(), QStringLiteral("OpenConnection"),
                      connectionString.isEmpty() ? repoString() : connectionString);
    return object;
}

// Splits the code by position: tcibd001 becomes tc, ibd and 001.
bool ScmTest::checkOut(const QString& object, const QString& user, int revision, const QString& children,
                       bool mscript)
{
    return scm().Check_Out(fx::CustomerProfile, fx::Version, fx::Release, fx::Customer, object.left(2),
                           object.mid(2, 3), object.mid(5), user, children, mscript, revision);
}

bool ScmTest::checkIn(const QString& object, const QString& user, const QString& comment,
                      const QString& children, bool mscript)
{
    return scm().Check_In(fx::CustomerProfile, fx::Version, fx::Release, fx::Customer, object.left(2),
                          object.mid(2, 3), object.mid(5), user, comment, QStringLiteral("ISS-1"), children,
                          mscript);
}

bool ScmTest::undo(const QString& object, const QString& user, const QString& children, bool mscript)
{
    return scm().Undo_Check_Out(fx::CustomerProfile, fx::Version, fx::Release, fx::Customer, object.left(2),
                                object.mid(2, 3), object.mid(5), user, children, mscript);
}

QStringList ScmTest::rows(const QString& sql, const QVariantList& params)
{
    return queryRows(connection(), sql, params);
}

void ScmTest::exec(const QString& sql, const QVariantList& params)
{
    connection().exec(sql, params);
}

} // namespace qorx::test
