#include "FileCipher.h"

#include "CipherKey.h"
#include "Clock.h"
#include "QorxError.h"

#include <array>

namespace qorx {

namespace {
constexpr int Modulus = 255;
}

FileCipher::FileCipher() : FileCipher(cipherkey::configuredKey()) {}

FileCipher::FileCipher(QByteArray key, Draw draw) : m_key(std::move(key)), m_draw(std::move(draw))
{
    if (m_key.isEmpty())
        m_key = QByteArray(cipherkey::DefaultKey);
    if (!m_draw)
        m_draw = [] {
            // Re-seeded from the clock before every draw, so two documents written in one run get
            // unrelated salts; tests fix the clock or replace the generator to get a known salt.
            Random::randomize();
            return static_cast<double>(Random::next());
        };
}

QByteArray FileCipher::drawSalt() const
{
    QByteArray salt;
    for (int k = 1; k <= SaltLength; ++k)
        salt.append(static_cast<char>(k + (m_draw() > 0.5 ? 1 : 0)));
    return salt;
}

bool FileCipher::isDrawnSalt(const QByteArray& salt)
{
    if (salt.size() != SaltLength)
        return false;
    for (int k = 1; k <= SaltLength; ++k) {
        const int b = static_cast<unsigned char>(salt[k - 1]);
        if (b != k && b != k + 1)
            return false;
    }
    return true;
}

QByteArray FileCipher::keystreamXor(const QByteArray& salt, const QByteArray& body) const
{
    const QByteArray material = m_key + salt;
    const int length = static_cast<int>(material.size());
    std::array<int, 256> s{};
    for (int n = 0; n < 256; ++n)
        s[n] = n;

    int i = 0, j = 0, k = 0;
    for (int step = 0; step < 256; ++step) {
        i = (i + 1) % Modulus;
        j = (static_cast<unsigned char>(material[k]) + j + s[i]) % Modulus;
        std::swap(s[i], s[j]);
        k = (k + 1) % length;
    }

    // The keystream goes on from the schedule: i from its k, j as it stands. Every file of a run
    // goes through here byte by byte: the loop reads and writes raw bytes (no detach test per
    // byte) and keeps the state in whole words. j's sum is below twice the modulus, so one
    // conditional subtraction (a select) takes its modulus: shorter than the multiplication a
    // division by the constant becomes, and j leads from one byte to the next. The index of the
    // output keeps the division: as a select the compiler makes it a branch the data decides.
    std::array<unsigned, 256> state{};
    for (int n = 0; n < 256; ++n)
        state[n] = unsigned(s[n]);
    constexpr unsigned M = Modulus;
    unsigned ui = unsigned(k) % M, uj = unsigned(j);
    QByteArray out(body.size(), Qt::Uninitialized);
    const auto* in = reinterpret_cast<const unsigned char*>(body.constData());
    auto* to = reinterpret_cast<unsigned char*>(out.data());
    for (qsizetype p = 0, n = body.size(); p < n; ++p) {
        ui = ui + 1 == M ? 0 : ui + 1;
        const unsigned a = state[ui];
        const unsigned sum = uj + a;
        uj = sum >= M ? sum - M : sum;
        const unsigned b = state[uj];
        state[ui] = b;
        state[uj] = a;
        to[p] = static_cast<unsigned char>(state[(a + b) % M] ^ in[p]);
    }
    return out;
}

QByteArray FileCipher::encipher(const QByteArray& plain) const
{
    return encipher(plain, drawSalt());
}

QByteArray FileCipher::encipher(const QByteArray& plain, const QByteArray& salt) const
{
    if (salt.size() != SaltLength)
        throw QorxError(err::InvalidCall, QStringLiteral("CryptLegacyFile"),
                        QStringLiteral("Invalid procedure call or argument: a salt has %1 bytes, not %2")
                            .arg(SaltLength)
                            .arg(salt.size()));
    return salt + keystreamXor(salt, plain);
}

QByteArray FileCipher::decipher(const QByteArray& enciphered) const
{
    return keystreamXor(enciphered.left(SaltLength), enciphered.mid(SaltLength));
}

QByteArray FileCipher::latin1Bytes(const QString& text)
{
    // A quick look for a character beyond one byte first (every generated script goes through
    // here); the conversion itself is Qt's.
    const ushort* in = text.utf16();
    ushort high = 0;
    for (qsizetype p = 0; p < text.size(); ++p)
        high |= in[p];
    if (high <= 0xFF)
        return text.toLatin1();
    for (qsizetype p = 0; p < text.size(); ++p)
        if (text[p].unicode() > 0xFF)
            throw QorxError(
                err::InvalidCall, QStringLiteral("CryptLegacyFile"),
                QStringLiteral("Invalid procedure call or argument: the character U+%1 at position %2 "
                               "has no single-byte code")
                    .arg(text[p].unicode(), 4, 16, QLatin1Char('0'))
                    .arg(p + 1));
    return text.toLatin1();
}

QString FileCipher::CryptLegacyFile(const QString& text, bool encipherText) const
{
    const QByteArray bytes = latin1Bytes(text);
    return QString::fromLatin1(encipherText ? encipher(bytes) : decipher(bytes));
}

} // namespace qorx
