#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <random>
#include <vector>

// Random rule texts and main-query filters from a small grammar. Each text comes with the literals
// it holds, as typed (quotes and doubled quotes included), and a legacy rule with the value it
// gives on a record, computed here from the grammar and not by any program under test.
namespace qorx::test::ruletext {

// The same draws for a seed on every platform: the engine is defined bit for bit, and no library
// distribution (whose results differ between standard libraries) is used.
class Random
{
public:
    explicit Random(quint32 seed) : m_engine(seed) {}
    int below(int n) { return int(m_engine() % quint32(n)); }
    bool chance(int percent) { return below(100) < percent; }
    QString pick(const std::vector<QString>& from) { return from[size_t(below(int(from.size())))]; }

private:
    std::mt19937 m_engine;
};

// A record of the legacy items table as the rules read it.
struct Item
{
    QString itemNo;
    QString description;
    QString unit;
};

// The conversion code UNIT of the sample profile: PCS gives pcs, KG gives kg, any other value
// (another letter case included) the empty value.
QString unitCode(const QString& unit);

// What the data file holds for a value of a text field of `length` characters: the value cut to
// the length, a blank for the empty value.
QString fieldValue(const QString& value, int length);

struct LegacyRule
{
    QString text;
    int type = 0;         // 0 an expression, 1 statements assigning the field's variable
    QStringList literals; // double-quoted, as typed; the code of a lookup left out
    std::function<QString(const Item&)> value;
};

// A rule of the field `field` of tcibd001: an expression, an If/ElseIf chain, a Select Case or a
// one-line If over the item's number, unit and description, with lookups of UNIT in conditions
// and values, comments holding apostrophes and quotes, and CR LF, LF or CR between its lines.
LegacyRule legacyRule(Random& random, const QString& field);

struct TargetRule
{
    QString text;
    int type = 0;
    QStringList literals;
};

// A rule of the field `field` of tdsls400 in the target ERP's 3GL: an expression or an if/else
// over the order code (compared with a literal now and then), "|" comments.
TargetRule targetRule(Random& random, const QString& field);

// The characters of a literal: TAB, "|", "&", "<", ">", ";", quotes, apostrophes, "ÿ", blanks,
// entities and keywords of both languages; never "~" (the data files' separator here) nor a line
// end. At most `longest` characters.
QString literalText(Random& random, int longest = 60);

// A double-quoted literal (a quote inside doubled) and an SQL literal (an apostrophe doubled).
QString stringLiteral(const QString& text);
QString sqlLiteral(const QString& text);

struct Filter
{
    QString text; // the condition after "where"
    QStringList literals;
};

// A condition of the target main query over its alias a.
Filter targetFilter(Random& random);

// A condition of the legacy main query that selects the items whose descriptions are `chosen`,
// among other literals that name none.
Filter legacyFilter(Random& random, const QStringList& chosen);

} // namespace qorx::test::ruletext
