#pragma once

#include "Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>
#include <vector>

// The scanners that find the "migrate" and "dump" keywords in the scripts of a mapping object:
// plain substring searches with a word test, knowing nothing of the rule language's strings or
// comments. They are pure: the messages they would show come back in order, for the caller to show.
// Positions are 1-based.
namespace qorx::mapeditor::scan {

struct Message
{
    QString text;
    controls::PromptIcon icon = controls::PromptIcon::None;
};

inline const QString MigrateKeyword = QStringLiteral("migrate");
inline const QString DumpKeyword = QStringLiteral("dump");
inline const QString MigrateWithoutTable = QStringLiteral("Migrate Keyword Has to be followed by a TableName");
inline const QString DumpWithoutNumber = QStringLiteral("Dump Keyword Must be Followed by a Dump Number");
inline const QString TableNameNotValid = QStringLiteral("Table Name not Valid");

// Line feed, carriage return, tab or blank.
bool isDelimiter(QChar c);

// The keyword test for a hit at p of a keyword of length `length` in s; when the hit ends the text
// or is followed by one character the result is false and `message` tells which icon the caller's
// message gets (none: no message at all).
bool checkKeyword(const QString& s, qsizetype p, qsizetype length, std::optional<controls::PromptIcon>* message);

QString nextWord(const QString& text);
QString dumpLineComment(const QString& afterKeyword);

struct MigrateScan
{
    QStringList sources{QString()}; // an empty list is one empty entry
    QList<Message> messages;
    bool focusPreCondition = false; // a table name was refused
};
// Empty text: nothing found and `scanned` false (the caller's list stays as it was).
MigrateScan parseMigrateKeyword(const QString& text, bool* scanned = nullptr);

enum class TableName { Added, Duplicate, WrongLength, Invalid };
TableName checkTableName(QStringList& sources, const QString& code);

struct DumpLists
{
    QVector<qint16> numbers{0}; // an empty list is one entry 0
    QStringList comments{QString()};
    // The dumps met for the first time, with the comment they were met with.
    std::vector<std::pair<qint16, QString>> added;

    bool isEmpty() const { return numbers.size() == 1 && numbers.first() == 0; }
};
void parseDumpKeyword(const QString& text, DumpLists& lists, QList<Message>& messages);
bool registerDumpUse(qint16 number, DumpLists& lists, const QString& comment);

bool isInStringArray(const QStringList& array, const QString& text);
bool isInIntegerArray(const QVector<qint16>& array, qint16 number);

} // namespace qorx::mapeditor::scan
