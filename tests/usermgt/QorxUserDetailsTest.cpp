/*
 * Tests QorxUserDetails against a repository and reads the tables back over the same connection,
 * so both the returned value and the stored bytes are checked. The fixture opens that connection,
 * hands it to the object and offers helpers that put users and profiles in place first. The
 * methods under test return false in two ways: a refusal leaves errorNumber at 0 and explains
 * itself in the description, while an error sets the number too. A password change checks the old
 * password first, and an error number from that check survives.
 */
#include "QorxUserDetails.h"
#include "ComponentRegistry.h"
#include "PasswordCipher.h"
#include "QorxError.h"
#include "TestRepository.h"
#include "UserAccounts.h"
#include "db/Database.h"
#include "db/Varbinary.h"

#include <gtest/gtest.h>

using qorx::usermgt::PasswordCipher;
using qorx::usermgt::QorxUserDetails;
using qorx::usermgt::UserAccounts;
namespace vb = qorx::db::varbinary;

namespace {

const QString LoginFailed = QStringLiteral("Login Failed !Incorrect Password Entered,Check Your Password.");
const QString IncorrectOldPassword = QStringLiteral("Incorrect Old Password! Please Try Again.");

class UserDetails : public qorx::test::RepositoryTest
{
protected:
    void SetUp() override
    {
        RepositoryTest::SetUp();
        // A return inside the base SetUp leaves only the base method, so its outcome must be asked
        // for here; otherwise a skipped test would still go on to open the connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_shared = qorx::db::Connection::open(repoString());
        m_users.setConnection(m_shared);
    }

    // UserAccounts takes the enciphered text, so the plain password is enciphered first. A name
    // already present makes this throw QorxError. No row for the profile is added to zqmap100.
    void addUser(const QString& name, const QString& password, qint32 profile = 1)
    {
        QString enciphered;
        PasswordCipher().EncryptPasswordSafe(password, enciphered);
        UserAccounts(*m_shared).addUser(name, QStringLiteral("Full ") + name, profile,
                                        QStringLiteral("/usr/bin/vi"), enciphered);
    }

    // UpdateUserData fails for a profile without a row here, so this must run before a change that
    // is meant to succeed.
    void addProfile(int profile)
    {
        m_shared->exec(QStringLiteral("insert into zqmap100 (mprf, dsca) values (?, ?)"),
                       {profile, QStringLiteral("Profile")});
    }

    // Returns the raw column so that lengths and bytes can be compared without deciphering. A
    // column name cannot be bound as a parameter and goes into the text, while the user name is
    // bound as bytes.
    QByteArray storedBytes(const QString& user, const char* column)
    {
        return vb::bytesOf(m_shared->scalar(
            QStringLiteral("select %1 from zqusr100 where usrn = ?").arg(QLatin1String(column)),
            {vb::fromText(user)}));
    }

    std::shared_ptr<qorx::db::Connection> m_shared;
    QorxUserDetails m_users;
};

TEST_P(UserDetails, ValidatesChangesThePasswordAndValidatesAgain)
{
    addUser(QStringLiteral("jdoe"), QStringLiteral("Secret1"));
    EXPECT_TRUE(m_users.ValidateUser(QStringLiteral("jdoe"), QStringLiteral("Secret1")));

    // The quote in the new password would end an SQL literal early if the value were pasted into
    // the statement.
    ASSERT_TRUE(m_users.UpdateUserPassword(QStringLiteral("jdoe"), QStringLiteral("Secret1"),
                                           QStringLiteral("N3w'pw")));
    EXPECT_TRUE(m_users.ValidateUser(QStringLiteral("jdoe"), QStringLiteral("N3w'pw")));
    EXPECT_FALSE(m_users.ValidateUser(QStringLiteral("jdoe"), QStringLiteral("Secret1")));
    EXPECT_EQ(m_users.errDescription(), LoginFailed);

    const QString stored = vb::toText(storedBytes(QStringLiteral("jdoe"), "pswd"));
    // Enciphered text is 10 characters longer than the password, so the 6 of N3w'pw give 16.
    EXPECT_EQ(stored.size(), 16);
    EXPECT_TRUE(PasswordCipher::isSafe(stored));
    EXPECT_EQ(PasswordCipher().CryptPassword(stored, false), QStringLiteral("N3w'pw"));
}

struct Refusal
{
    const char* name;
    QString user;
    QString password;
};

// Near misses of jdoe and Secret1. A trailing blank must not be trimmed away, and JDOE must not
// find the row of jdoe although the password is right.
TEST_P(UserDetails, LetterCaseCountsInNameAndPassword)
{
    addUser(QStringLiteral("jdoe"), QStringLiteral("Secret1"));
    const Refusal cases[] = {{"password case", QStringLiteral("jdoe"), QStringLiteral("secret1")},
                             {"trailing blank", QStringLiteral("jdoe"), QStringLiteral("Secret1 ")},
                             {"empty", QStringLiteral("jdoe"), QString()},
                             {"name case", QStringLiteral("JDOE"), QStringLiteral("Secret1")}};
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_users.ValidateUser(c.user, c.password));
        EXPECT_FALSE(m_users.errDescription().isEmpty());
    }
    EXPECT_EQ(m_users.errorNumber(), 0.0) << "a refusal is not an error";
}

TEST_P(UserDetails, UnknownUserIsRefusedEvenWithAnEmptyPassword)
{
    // With no row there is no stored password, and that must not be taken for an empty one that
    // matches.
    EXPECT_FALSE(m_users.ValidateUser(QStringLiteral("nobody"), QString()));
    EXPECT_TRUE(m_users.errDescription().contains(QLatin1String("Unknown User")));
    // The password change gives its own message in place of Unknown User, and the count below
    // shows that it inserts no row.
    EXPECT_FALSE(m_users.UpdateUserPassword(QStringLiteral("nobody"), QString(), QStringLiteral("x")));
    EXPECT_EQ(m_users.errDescription(), IncorrectOldPassword);
    EXPECT_EQ(m_users.errorNumber(), 0.0);
    EXPECT_EQ(m_shared->scalar(QStringLiteral("select count(*) from zqusr100")).toInt(), 0);
}

TEST_P(UserDetails, NullPasswordFailsThroughTheErrorPath)
{
    // Inserted directly, because addUser would store 10 enciphered bytes even for an empty
    // password; leaving pswd out makes it null.
    m_shared->exec(QStringLiteral("insert into zqusr100 (usrn, name) values (?, ?)"),
                   {vb::fromText(QStringLiteral("ghost")), QStringLiteral("No Password")});
    EXPECT_FALSE(m_users.ValidateUser(QStringLiteral("ghost"), QString()));
    EXPECT_EQ(m_users.errorNumber(), 94.0);
    EXPECT_EQ(m_users.errDescription(), QStringLiteral("Invalid use of Null"));

    // Two sources meet here: the number comes from the check of the old password, the description
    // from the change itself.
    EXPECT_FALSE(m_users.UpdateUserPassword(QStringLiteral("ghost"), QString(), QStringLiteral("new")));
    EXPECT_EQ(m_users.errorNumber(), 94.0) << "the check's error number stays";
    EXPECT_EQ(m_users.errDescription(), IncorrectOldPassword);
    EXPECT_TRUE(m_shared->scalar(QStringLiteral("select pswd from zqusr100")).isNull());
}

TEST_P(UserDetails, EmptyStoredPasswordPassesOnlyTheEmptyPassword)
{
    addUser(QStringLiteral("blank"), QString());
    // These bytes tell an empty password from the null one of the ghost user, which fails as an
    // error.
    EXPECT_EQ(storedBytes(QStringLiteral("blank"), "pswd").size(), 10);
    EXPECT_TRUE(m_users.ValidateUser(QStringLiteral("blank"), QString()));
    EXPECT_FALSE(m_users.ValidateUser(QStringLiteral("blank"), QStringLiteral(" ")));
}

// Names and passwords longer than 30 characters are kept whole, not cut.
TEST_P(UserDetails, LongNamesAndPasswordsAreStoredAndComparedWhole)
{
    const QString name = QStringLiteral("a.very.long.user.name.of.forty.chars.xyz");
    // Both passwords begin with the same 20 letters p, so a comparison stopping there would take
    // one for the other. The second has 20 + 28 = 48 characters before its filler, and 79 letters
    // z bring it to 127.
    const QString first = QString(20, QLatin1Char('p')) + QStringLiteral("-first-password-tail");
    const QString second = QString(20, QLatin1Char('p')) + QStringLiteral("-second-password-tail-of-127") +
                           QString(127 - 48, QLatin1Char('z'));
    ASSERT_EQ(second.size(), 127);
    addUser(name, first);
    EXPECT_FALSE(m_users.ValidateUser(name.left(30), first)) << "a cut name is another user";
    EXPECT_FALSE(m_users.ValidateUser(name, first.left(20)));
    ASSERT_TRUE(m_users.UpdateUserPassword(name, first, second));
    EXPECT_EQ(storedBytes(name, "pswd").size(), 137);
    EXPECT_TRUE(m_users.ValidateUser(name, second));
    EXPECT_FALSE(m_users.ValidateUser(name, second.left(20)));
    EXPECT_FALSE(m_users.ValidateUser(name, first));
}

TEST_P(UserDetails, PasswordOfMoreThan127CharactersFailsAndKeepsTheOldOne)
{
    addUser(QStringLiteral("jdoe"), QStringLiteral("old"));
    const QByteArray before = storedBytes(QStringLiteral("jdoe"), "pswd");
    // One character past the 127 that the test above stores. The old password is right, so the
    // failure comes from the length, and the unchanged bytes show that the row was left alone.
    EXPECT_FALSE(m_users.UpdateUserPassword(QStringLiteral("jdoe"), QStringLiteral("old"),
                                            QString(128, QLatin1Char('x'))));
    EXPECT_EQ(m_users.errorNumber(), 6.0);
    EXPECT_EQ(storedBytes(QStringLiteral("jdoe"), "pswd"), before);
}

TEST_P(UserDetails, UpdateUserDataWritesEveryColumnOfTheUserOnly)
{
    addUser(QStringLiteral("jdoe"), QStringLiteral("pw"), 1);
    addUser(QStringLiteral("other"), QStringLiteral("pw"), 1);
    addProfile(12);
    ASSERT_TRUE(m_users.UpdateUserData(QStringLiteral("jdoe"), QStringLiteral("John O'Doe"), 12,
                                       QStringLiteral("tc"), QStringLiteral("ibd"),
                                       QStringLiteral("C:\\Program Files\\ed.exe")));
    qorx::db::Rows rows =
        m_shared->query(QStringLiteral("select name, defa, cpac, cmod, edtr from zqusr100 where usrn = ?"),
                        {vb::fromText(QStringLiteral("jdoe"))});
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("John O'Doe"));
    // The profile is held as four bytes, most significant first: 12 is 0000000c.
    EXPECT_EQ(vb::bytesOf(rows.value(1)), QByteArray::fromHex("0000000c"));
    EXPECT_EQ(rows.value(2).toString(), QStringLiteral("tc"));
    EXPECT_EQ(rows.value(3).toString(), QStringLiteral("ibd"));
    EXPECT_EQ(rows.value(4).toString(), QStringLiteral("C:\\Program Files\\ed.exe"));
    // The second user began with the same profile as jdoe and must still have it, which shows that
    // the update is limited to the named row.
    EXPECT_EQ(vb::toInt(storedBytes(QStringLiteral("other"), "defa")), 1);
}

// A change that cannot be made is no success: a user without a row, or a working profile that is
// not there, fails naming it, and nothing is written.
TEST_P(UserDetails, UpdateUserDataOfAMissingUserOrProfileFailsAndWritesNothing)
{
    addUser(QStringLiteral("jdoe"), QStringLiteral("pw"), 1);
    addProfile(1);
    // One half of each case is valid: profile 1 exists for the missing user, and jdoe exists for
    // the missing profile 99, so the description has a single cause to name.
    const struct
    {
        const char* name;
        QString user;
        int profile;
        QString description;
    } cases[] = {
        {"user without a row", QStringLiteral("nobody"), 1, QStringLiteral("The user nobody does not exist")},
        {"profile without a row", QStringLiteral("jdoe"), 99,
         QStringLiteral("The migration profile 99 does not exist")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(m_users.UpdateUserData(c.user, QStringLiteral("N"), c.profile, QString(), QString(), QString()));
        EXPECT_EQ(m_users.errorNumber(), 5.0);
        EXPECT_EQ(m_users.errDescription(), c.description);
    }
    EXPECT_EQ(m_shared->scalar(QStringLiteral("select count(*) from zqusr100")).toInt(), 1);
    EXPECT_EQ(vb::toInt(storedBytes(QStringLiteral("jdoe"), "defa")), 1);
    // The new name N was passed along with the bad profile; the old text shows that the whole
    // update was stopped, not just the profile column.
    EXPECT_EQ(m_shared->scalar(QStringLiteral("select name from zqusr100")).toString(), QStringLiteral("Full jdoe"));
}

TEST_P(UserDetails, ProfileOutside16BitsFailsWithOverflow)
{
    addUser(QStringLiteral("jdoe"), QStringLiteral("pw"), 3);
    // 40000 is above 32767, the largest signed 16-bit value. The test adds no profile row 40000,
    // yet the number is 6 and not the 5 of a missing profile, so the range decides first.
    EXPECT_FALSE(m_users.UpdateUserData(QStringLiteral("jdoe"), QStringLiteral("J"), 40000, QString(),
                                        QString(), QString()));
    EXPECT_EQ(m_users.errorNumber(), 6.0);
    EXPECT_EQ(vb::toInt(storedBytes(QStringLiteral("jdoe"), "defa")), 3);
}

TEST_P(UserDetails, AddingAUserTwiceIsRefused)
{
    addUser(QStringLiteral("jdoe"), QStringLiteral("pw"));
    // The second call carries another password, so the check below also proves that the first row
    // was not overwritten.
    EXPECT_THROW(addUser(QStringLiteral("jdoe"), QStringLiteral("other")), qorx::QorxError);
    EXPECT_TRUE(m_users.ValidateUser(QStringLiteral("jdoe"), QStringLiteral("pw")));
}

TEST_P(UserDetails, CreatedByClassNameWithAConnectionString)
{
    addUser(QStringLiteral("jdoe"), QStringLiteral("pw"));
    // The class is found by its registered name and reached through strings, without its C++ type.
    // OpenConnection gets the repository string here, where the fixture hands over an open
    // connection.
    auto object = qorx::ComponentRegistry::instance().create(QStringLiteral("Qorx20UserMgt.QorxUserDetails"));
    qorx::late::setProperty(object.get(), QStringLiteral("OpenConnection"), repoString());
    EXPECT_EQ(qorx::late::call(object.get(), QStringLiteral("ValidateUser"),
                               {QStringLiteral("jdoe"), QStringLiteral("pw")}),
              QVariant(true));
    // The method is found under a lower-case name, while PW is still refused for pw: member names
    // ignore case, passwords do not.
    EXPECT_EQ(qorx::late::call(object.get(), QStringLiteral("validateuser"),
                               {QStringLiteral("jdoe"), QStringLiteral("PW")}),
              QVariant(false));
    EXPECT_EQ(qorx::late::property(object.get(), QStringLiteral("ErrDescription")).toString(), LoginFailed);
}

QORX_INSTANTIATE_REPOSITORY_TEST(UserDetails);

} // namespace

TEST(UserDetailsWithoutConnection, OperationsFailWithObjectNotSet)
{
    // Without a connection the calls must return false and report 91 instead of throwing.
    QorxUserDetails users;
    EXPECT_FALSE(users.ValidateUser(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(users.errorNumber(), 91.0);
    EXPECT_FALSE(users.UpdateUserData(QStringLiteral("a"), {}, 1, {}, {}, {}));
    EXPECT_EQ(users.errorNumber(), 91.0);
}
