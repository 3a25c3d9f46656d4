#pragma once

#include "Clock.h"
#include "FileCipher.h"
#include "LegacyState.h"
#include "TempDir.h"
#include "TextStream.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

// Pieces for expected texts of the legacy script generator, written from the quoted texts of the
// generated-code contract.
namespace qorx::scriptgen::legacy::test {

inline const QString T = QStringLiteral("\t");
inline const QString CRLF = QStringLiteral("\r\n");
inline const QString Q = QStringLiteral("\"");

inline QString In(int n)
{
    return n > 0 ? QString(n, QLatin1Char('\t')) : QString();
}

// Golden text in a readable notation: "»" is a tab, a line break is CR LF, and "¶" ends a line
// whose trailing blanks count (it is dropped itself).
inline QString golden(const char* utf8)
{
    QString text = QString::fromUtf8(utf8);
    text.replace(QStringLiteral("»"), T);
    text.replace(QStringLiteral("¶"), QString());
    text.replace(QStringLiteral("\n"), CRLF);
    return text;
}

// A document as the legacy XML generator writes it: CR LF line ends, Latin-1, enciphered.
inline void writeDocument(const QString& path, QString plain)
{
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    plain.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write fixture document");
    file.write(FileCipher().encipher(FileCipher::latin1Bytes(plain)));
}

inline QString readLatin1(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing file ") + path + QStringLiteral(">");
    return QString::fromLatin1(file.readAll());
}

// A generator state over a plain document held in memory, for the single procedures.
class StateFixture : public ::testing::Test
{
protected:
    void SetUp() override { Clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(9, 5, 0))); }
    void TearDown() override { Clock::reset(); }

    void load(const QString& xml, qint32 driver = DIRECTTARVO)
    {
        QString text = xml;
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QStringLiteral("\n"), CRLF);
        const QByteArray bytes = text.toUtf8();
        const pugi::xml_parse_result parsed =
            m_document.load_buffer(bytes.constData(), size_t(bytes.size()),
                                   (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single);
        ASSERT_TRUE(parsed) << parsed.description();
        state.clearFieldIndex();
        state.ObjRootNode = m_document.document_element();
        state.ObjInfoNode = state.ObjRootNode.child("INFO");
        state.TargetTableList =
            QString::fromUtf8(state.ObjRootNode.attribute("TARGETTABLES").value()).trimmed();
        state.ArrIndexInfo.assign(1, IndexInfo{});
        state.LngIndentLevel = 1;
        state.legacy.Database = driver;
        state.legacy.Column_Separator = QStringLiteral("|");
        state.legacy.CommitRate = 999;
        state.log = m_log.get();
    }
    void loadConversionCodes(const QString& xml)
    {
        ASSERT_TRUE(m_codes.load_string(xml.toUtf8().constData()));
        state.conversionRoot = m_codes.document_element();
    }
    QString log() const { return m_log->text(); }

    LegacyState state;

private:
    qorx::test::TempDir m_temp;
    pugi::xml_document m_document;
    pugi::xml_document m_codes;
    std::unique_ptr<TextStream> m_log = TextStream::memory();
};

} // namespace qorx::scriptgen::legacy::test
