#include "PasswordCipher.h"

#include "QorxError.h"
#include "Vb.h"

#include <QRandomGenerator>

#include <array>

namespace qorx::usermgt {
namespace {

const QString Source = QStringLiteral("CryptPassword");

// A real random source redraws a failing salt almost never more than a few times; this bound
// only keeps a broken source (or a key whose every salt fails) from hanging the caller.
constexpr int MaxAttempts = 1000;

QorxError overflow(const QString& why)
{
    return QorxError(err::Overflow, Source, runtimeErrorText(err::Overflow) + QStringLiteral(": ") + why);
}

QByteArray toCodes(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xFF)
            throw QorxError(err::InvalidCall, Source,
                            QStringLiteral("Invalid procedure call or argument: the text holds a character "
                                           "outside the single-byte character set"));
    return text.toLatin1();
}

// The state and counters of one call. The counters are 8-bit: a step whose value reaches 256 is an
// overflow, which keeps the texts stored by other installations decipherable.
QByteArray runKeystream(const QByteArray& material, const QByteArray& body)
{
    if (body.size() > PasswordCipher::MaxBodyLength)
        throw overflow(QStringLiteral("a text of more than 127 characters cannot be enciphered"));

    std::array<int, 257> s{};
    for (int n = 0; n <= 256; ++n)
        s[n] = n;

    const int l = static_cast<int>(material.size());
    int i = 1;
    int j = 1;
    int k = 1;
    for (int round = 0; round < 256; ++round) {
        i = (i + 1) % 256;
        j = (static_cast<unsigned char>(material[k - 1]) + j + s[i]) % 256;
        std::swap(s[i], s[j]);
        k = ((k + 1) % l) + 1;
    }

    QByteArray out;
    out.reserve(body.size());
    i = 0;
    j = 0;
    for (const char c : body) {
        i = ((i + 1) % 256) + 1;
        j = ((j + s[i]) % 256) + 1;
        if (i > 255 || j > 255)
            throw overflow(QStringLiteral("the keystream counter left its range"));
        std::swap(s[i], s[j]);
        const int t = (s[i] + s[j]) % 256;
        out.append(static_cast<char>(s[t] ^ static_cast<unsigned char>(c)));
    }
    return out;
}

} // namespace

PasswordCipher::PasswordCipher() : PasswordCipher(configuredKey()) {}

PasswordCipher::PasswordCipher(QByteArray key, Draw draw) : m_key(std::move(key)), m_draw(std::move(draw))
{
    if (m_key.isEmpty())
        m_key = QByteArray(DefaultKey);
    if (!m_draw)
        m_draw = [] { return QRandomGenerator::global()->generateDouble(); };
}

QByteArray PasswordCipher::configuredKey()
{
    return cipherkey::configuredKey();
}

QByteArray PasswordCipher::drawSalt() const
{
    QByteArray salt;
    for (int k = 1; k <= SaltLength; ++k) {
        const double r = m_draw();
        salt.append(static_cast<char>(k + (r > 0.5 ? 1 : 0)));
    }
    return salt;
}

QString PasswordCipher::encipherWithSalt(const QString& body, const QByteArray& salt) const
{
    return QString::fromLatin1(salt + runKeystream(m_key + salt, toCodes(body)));
}

QString PasswordCipher::CryptPassword(const QString& text, bool encipher) const
{
    const QByteArray codes = toCodes(text);
    if (!encipher) {
        const QByteArray salt = codes.left(SaltLength);
        return QString::fromLatin1(runKeystream(m_key + salt, codes.mid(SaltLength)));
    }
    if (codes.size() > MaxBodyLength)
        throw overflow(QStringLiteral("a text of more than 127 characters cannot be enciphered"));
    for (int attempt = 1;; ++attempt) {
        const QByteArray salt = drawSalt();
        try {
            return QString::fromLatin1(salt + runKeystream(m_key + salt, codes));
        } catch (const QorxError&) {
            // A salt whose keystream overflows is drawn again: a new salt is a new keystream.
            if (attempt >= MaxAttempts)
                throw;
        }
    }
}

bool PasswordCipher::isSafe(const QString& enciphered)
{
    for (qsizetype p = SaltLength; p < enciphered.size(); ++p) {
        const ushort code = enciphered[p].unicode();
        if (code == 0 || code == 39)
            return false;
        if (code == 10 && p + 1 < enciphered.size() && enciphered[p + 1].unicode() == 13)
            return false;
    }
    return true;
}

bool PasswordCipher::EncryptPasswordSafe(const QString& text, QString& result) const
{
    for (int attempt = 1;; ++attempt) {
        QString r = CryptPassword(text, true);
        // A blank result could not be told from no value where it is stored.
        if (!vb::Trim(r).isEmpty() && isSafe(r)) {
            result = r;
            return true;
        }
        if (attempt >= MaxAttempts)
            throw overflow(QStringLiteral("no safe encipherment was found"));
    }
}

} // namespace qorx::usermgt
