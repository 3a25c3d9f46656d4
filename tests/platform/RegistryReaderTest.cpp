/*
 * Writes a small ini file that plays the part of the registry, then queries it through
 * RegistryReader by key path and value name. The bracketed sections act as keys and the lines
 * below them as values. A second test checks that an absent file reads as an empty registry.
 */
#include "RegistryReader.h"
#include "TempDir.h"
#include "TextStream.h"

#include <gtest/gtest.h>

using namespace qorx;

TEST(RegistryReader, ReadsKeysAndValuesWithoutRegardToCase)
{
    test::TempDir dir;
    const QString ini = dir.file(QStringLiteral("registry.ini"));
    writeLatin1File(ini, QStringLiteral("; stand-in for the registry\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvo\\Environments\\prod]\r\n"
                                        "Host = erp01\r\n"
                                        "Path=\"C:\\tarvo\\bin\"\r\n"
                                        "@=default\r\n"
                                        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvo\\Environments\\test\\sub]\r\n"
                                        "x=1\r\n"));
    RegistryReader reg(ini);
    const QString envs = QStringLiteral("hkey_local_machine\\software\\tarvo\\environments");
    EXPECT_EQ(reg.value(envs + QStringLiteral("\\PROD"), QStringLiteral("host")).toString(), QStringLiteral("erp01"));
    // The quotes around the value go, but its backslashes stay as written: \t and \b are not read
    // as escapes.
    EXPECT_EQ(reg.value(envs + QStringLiteral("\\prod"), QStringLiteral("Path")).toString(), QStringLiteral("C:\\tarvo\\bin"));
    // An empty value name asks for the key's default, the line written with @.
    EXPECT_EQ(reg.value(envs + QStringLiteral("\\prod"), QString()).toString(), QStringLiteral("default"));
    EXPECT_FALSE(reg.value(envs + QStringLiteral("\\prod"), QStringLiteral("missing")).isValid());
    EXPECT_FALSE(reg.value(envs + QStringLiteral("\\none"), QStringLiteral("Host")).isValid());
    // No section is named for test itself; it exists because test\sub lies below it.
    EXPECT_EQ(reg.subKeys(envs), (QStringList{QStringLiteral("prod"), QStringLiteral("test")}));
    EXPECT_TRUE(reg.keyExists(envs + QStringLiteral("\\test")));
    // A forward slash also separates keys. The names keep their spelling and the order of the
    // file.
    EXPECT_EQ(reg.valueNames(envs + QStringLiteral("/prod")),
              (QStringList{QStringLiteral("Host"), QStringLiteral("Path"), QString()}));
}

TEST(RegistryReader, MissingFileMeansNoKeys)
{
    RegistryReader reg(QStringLiteral("/no/such/registry.ini"));
    EXPECT_FALSE(reg.keyExists(QStringLiteral("HKEY_LOCAL_MACHINE")));
    EXPECT_TRUE(reg.subKeys(QStringLiteral("HKEY_LOCAL_MACHINE")).isEmpty());
}
