/*
 * Builds random rule and filter texts for tests, listing the quoted literals each one holds. For
 * the legacy language it also builds a function giving the result the rule should have on an Item,
 * so a test can compare a real run with it. LegacyBuilder makes the small pieces, pairing text
 * with value at every step, and the shape functions join them into a bare expression, an If chain,
 * a Select Case or a one-line If. Target rules and both kinds of filter carry text and literals
 * only. Choices come from the caller's Random, so adding, dropping or moving a draw changes
 * whatever is generated after it.
 */
#include "RuleTextGrammar.h"

#include <memory>

namespace qorx::test::ruletext {

namespace {

using Value = std::function<QString(const Item&)>;

// A piece of rule text and what it gives on a record.
struct Piece
{
    QString text;
    Value value;
};

// The pieces look like code to a scanner that loses track of quotes: comment signs of both
// languages, clause words, block ends, calls and field names. None holds a line break, so a
// literal built from them stays on one line. Quotes stand here undoubled; stringLiteral and
// sqlLiteral double them.
const std::vector<QString>& literalPieces()
{
    static const std::vector<QString> pieces = {QStringLiteral("\t"),
                                                QStringLiteral("|"),
                                                QStringLiteral("&"),
                                                QStringLiteral("<"),
                                                QStringLiteral(">"),
                                                QStringLiteral("'"),
                                                QStringLiteral("\""),
                                                QString(QChar(0xff)),
                                                QStringLiteral(" "),
                                                QStringLiteral("  "),
                                                QStringLiteral("a"),
                                                QStringLiteral("Bc"),
                                                QStringLiteral("9"),
                                                QStringLiteral("x.y"),
                                                QStringLiteral("_"),
                                                QStringLiteral("@"),
                                                QStringLiteral("&amp;"),
                                                QStringLiteral("&lt;"),
                                                QStringLiteral(";"),
                                                QStringLiteral("select"),
                                                QStringLiteral("selectdo"),
                                                QStringLiteral("endselect"),
                                                QStringLiteral("Select Case"),
                                                QStringLiteral("End Select"),
                                                QStringLiteral("If"),
                                                QStringLiteral("Then"),
                                                QStringLiteral("dump 1"),
                                                QStringLiteral("get.code(\"UNIT\", items.unit)"),
                                                QStringLiteral("get_code(\"UNIT\", x)"),
                                                QStringLiteral("var.tcibd001_p01"),
                                                QStringLiteral("items.unit"),
                                                QStringLiteral("a.code"),
                                                QStringLiteral("' note"),
                                                QStringLiteral("|* x"),
                                                QStringLiteral("empty()"),
                                                QStringLiteral("default()"),
                                                QStringLiteral("target(tc.x)"),
                                                QStringLiteral("toupper$(a)"),
                                                QStringLiteral("Right.Align"),
                                                QStringLiteral("where"),
                                                QStringLiteral("group by"),
                                                QStringLiteral("order by"),
                                                QStringLiteral("from")};
    return pieces;
}

// What may follow a comment sign up to its line end: apostrophes, quotes that pair with none,
// keywords and the other language's comment sign.
QString commentText(Random& r)
{
    // No piece holds a line break or ends with an underscore, so a comment can neither end early
    // nor continue onto the next line. The caller adds the line end when more text follows.
    static const std::vector<QString> pieces = {
        QStringLiteral(" it's"),  QStringLiteral(" \"q"),
        QStringLiteral(" 'x'"),   QStringLiteral(" |y"),
        QStringLiteral(" & <b>"), QStringLiteral("\t"),
        QStringLiteral(" \xff"),  QStringLiteral(" get.code(\"UNIT\", u)"),
        QStringLiteral(" Then"),  QStringLiteral(" End If"),
        QStringLiteral(" where"), QStringLiteral(" _x")};
    QString text;
    for (int n = 1 + r.below(3); n > 0; --n)
        text += r.pick(pieces);
    return text;
}

QString lineEnd(Random& r)
{
    // Two of the four draws give CR LF, one gives LF alone and one CR alone, so one rule can mix
    // all three.
    const int k = r.below(4);
    return k < 2 ? QStringLiteral("\r\n") : k == 2 ? QStringLiteral("\n") : QStringLiteral("\r");
}

QString blank(Random& r)
{
    // The single blank is listed three times to make it the usual draw, three in five; two blanks
    // and a TAB take one in five each.
    static const std::vector<QString> blanks = {QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "),
                                                QStringLiteral("  "), QStringLiteral("\t")};
    return r.pick(blanks);
}

// The legacy language: literals, the item's fields, lookups of UNIT and UCase of what holds
// letters of ASCII only (UCase of "ÿ" has no byte in a data file).
class LegacyBuilder
{
public:
    // Both references are kept, so the Random and the list must outlive the builder. The list
    // grows while pieces are made, which is why callers build pieces in the order in which they
    // put them into the text.
    LegacyBuilder(Random& r, QStringList& literals) : m_r(r), m_literals(literals) {}

    // Records the literal as typed, quotes included, while the value is the bare text: a"b is
    // listed as "a""b" and evaluates to a"b. A piece that is made must therefore also be used, or
    // the list names a literal the rule lacks.
    Piece literal(const QString& text)
    {
        const QString typed = stringLiteral(text);
        m_literals << typed;
        return {typed, [text](const Item&) { return text; }};
    }
    Piece literal() { return literal(literalText(m_r)); }

    // A value the units and the lookups give now and then, so that comparisons hold for some
    // records.
    Piece known()
    {
        // PCS and KG are units with a code, pcs and kg are those codes, and BOX has none. The
        // empty text equals what a lookup returns for a unit without a code. These values go
        // through literal() and so are listed too.
        static const std::vector<QString> values = {QStringLiteral("PCS"), QStringLiteral("KG"),
                                                    QStringLiteral("pcs"), QStringLiteral("kg"),
                                                    QStringLiteral("BOX"), QString()};
        return literal(m_r.pick(values));
    }

    Piece field()
    {
        switch (m_r.below(3)) {
        case 0:
            return {QStringLiteral("items.item_no"), [](const Item& i) { return i.itemNo; }};
        case 1:
            return {QStringLiteral("items.unit"), [](const Item& i) { return i.unit; }};
        default:
            return {QStringLiteral("items.description"), [](const Item& i) { return i.description; }};
        }
    }

    // An argument of a lookup or of UCase: ASCII letters only.
    Piece ascii(int depth)
    {
        // At depth 0 only the first two choices remain, a field or a known value, and that ends
        // the recursion between ascii and lookup. Each nested call passes on a depth one lower.
        const int k = m_r.below(depth > 0 ? 4 : 2);
        if (k == 0)
            return {QStringLiteral("items.unit"), [](const Item& i) { return i.unit; }};
        if (k == 1)
            return known();
        if (k == 2)
            return lookup(depth - 1);
        const Piece inner = ascii(depth - 1);
        // The inner value is copied into the lambda because the local piece is gone when the rule
        // is evaluated. UCase lets nested lookups give a code again: for unit PCS the inner lookup
        // gives pcs, UCase makes it PCS and the outer lookup gives pcs, where without UCase it
        // would give nothing.
        return {QStringLiteral("UCase(") + inner.text + QLatin1Char(')'),
                [v = inner.value](const Item& i) { return v(i).toUpper(); }};
    }

    Piece lookup(int depth)
    {
        const Piece argument = ascii(depth);
        static const std::vector<QString> commas = {QStringLiteral(", "), QStringLiteral(","),
                                                    QStringLiteral(" , "), QStringLiteral(",\t")};
        // The spacing around the comma varies, a TAB included, so a reader of the call cannot
        // count on one fixed form. The value applies unitCode to the argument's value.
        return {QStringLiteral("get.code(\"UNIT\"") + m_r.pick(commas) + argument.text + QLatin1Char(')'),
                [v = argument.value](const Item& i) { return unitCode(v(i)); }};
    }

    Piece term()
    {
        switch (m_r.below(4)) {
        case 0:
        case 1:
            return literal();
        case 2:
            return field();
        default:
            return lookup(2);
        }
    }

    Piece expression()
    {
        // One to three terms are joined from left to right.
        Piece e = term();
        for (int n = m_r.below(3); n > 0; --n) {
            const Piece next = term();
            e.text += blank(m_r) + QLatin1Char('&') + blank(m_r) + next.text;
            // The lambda takes a copy of the value built so far before e.value is replaced.
            // Capturing e by reference would make the function call itself and refer to a local
            // that is gone.
            e.value = [a = e.value, b = next.value](const Item& i) { return a(i) + b(i); };
        }
        return e;
    }

    // A comparison whose two sides are compared as texts, letter case counting.
    std::pair<QString, std::function<bool(const Item&)>> condition()
    {
        // Left is made before right, so their literals are listed in text order.
        const Piece left = m_r.chance(50) ? lookup(1) : field();
        const Piece right = m_r.chance(60) ? known() : term();
        const bool equal = m_r.chance(70);
        const QString text = left.text + blank(m_r) + (equal ? QStringLiteral("=") : QStringLiteral("<>")) +
                             blank(m_r) + right.text;
        // Comparing the outcome with equal covers both operators: for pcs against kg the inner
        // test is false, so "=" gives false and "<>" gives true.
        return {text,
                [l = left.value, r = right.value, equal](const Item& i) { return (l(i) == r(i)) == equal; }};
    }

    QString comment()
    {
        // The comment runs to the end of its line, so it has to be the last thing before a line
        // end or the end of the rule.
        return m_r.chance(40) ? blank(m_r) + QLatin1Char('\'') + commentText(m_r) : QString();
    }

private:
    Random& m_r;
    QStringList& m_literals;
};

using Branches = std::vector<std::pair<std::function<bool(const Item&)>, Value>>;

// Later branches are not tried once one holds, as in If and Select Case. Both callers put a branch
// that always holds last, so the empty result is not reached for their rules.
Value firstBranch(Branches branches)
{
    return [branches = std::move(branches)](const Item& i) {
        for (const auto& [holds, value] : branches)
            if (holds(i))
                return value(i);
        return QString();
    };
}

LegacyRule ifChain(Random& r, LegacyBuilder& b, const QString& variable)
{
    LegacyRule rule;
    rule.type = 1;
    Branches branches;
    // Adds one assignment line and its branch together, which keeps the order of the branches
    // equal to that of the arms in the text. It must be called right after the arm's condition is
    // written.
    auto assignment = [&](std::function<bool(const Item&)> holds) {
        const Piece e = b.expression();
        branches.emplace_back(std::move(holds), e.value);
        return variable + blank(r) + QLatin1Char('=') + blank(r) + e.text + b.comment() + lineEnd(r);
    };
    for (int n = 0, arms = 1 + r.below(3); n < arms; ++n) {
        auto [condition, holds] = b.condition();
        rule.text += (n == 0 ? QStringLiteral("If ") : QStringLiteral("ElseIf ")) + condition +
                     QStringLiteral(" Then") + b.comment() + lineEnd(r);
        rule.text += assignment(holds);
    }
    rule.text += QStringLiteral("Else") + b.comment() + lineEnd(r);
    rule.text += assignment([](const Item&) { return true; });
    // The last line gets no line end, so the rule may end inside a comment.
    rule.text += QStringLiteral("End If") + b.comment();
    rule.value = firstBranch(std::move(branches));
    return rule;
}

LegacyRule selectCase(Random& r, LegacyBuilder& b, const QString& variable)
{
    // The last two put a line continuation between the two words, so Select and Case, or End and
    // Select, may stand on different lines.
    static const std::vector<QString> between = {QStringLiteral(" "), QStringLiteral("\t"),
                                                 QStringLiteral("  "), QStringLiteral(" _\r\n  "),
                                                 QStringLiteral(" _\n")};
    LegacyRule rule;
    rule.type = 1;
    const Piece subject = r.chance(50) ? b.lookup(1) : b.field();
    rule.text = QStringLiteral("Select") + r.pick(between) + QStringLiteral("Case ") + subject.text +
                b.comment() + lineEnd(r);
    Branches branches;
    // Counts down to 0, and round 0 writes Case Else: a start of 2 gives two labelled cases and
    // then the Else, which must come last.
    for (int n = 1 + r.below(3); n >= 0; --n) {
        std::function<bool(const Item&)> holds = [](const Item&) { return true; };
        if (n > 0) {
            const Piece label = b.known();
            rule.text += QStringLiteral("Case ") + label.text + b.comment() + lineEnd(r);
            // Two cases may draw the same label; the first one then decides, since firstBranch
            // stops there.
            holds = [s = subject.value, l = label.value](const Item& i) { return s(i) == l(i); };
        } else {
            rule.text += QStringLiteral("Case Else") + b.comment() + lineEnd(r);
        }
        const Piece e = b.expression();
        rule.text += QLatin1Char('\t') + variable + QStringLiteral(" = ") + e.text + b.comment() + lineEnd(r);
        branches.emplace_back(std::move(holds), e.value);
    }
    rule.text += QStringLiteral("End") + r.pick(between) + QStringLiteral("Select") + b.comment();
    rule.value = firstBranch(std::move(branches));
    return rule;
}

LegacyRule oneLineIf(LegacyBuilder& b, const QString& variable)
{
    LegacyRule rule;
    rule.type = 1;
    // Named, not a structured binding: a lambda cannot capture one before C++20's later compilers.
    const std::pair<QString, std::function<bool(const Item&)>> test = b.condition();
    const QString& condition = test.first;
    const std::function<bool(const Item&)> holds = test.second;
    const Piece yes = b.expression();
    const Piece no = b.expression();
    // Everything stands on one line, so the comment can only come at the very end; before Else it
    // would swallow the second assignment.
    rule.text = QStringLiteral("If ") + condition + QStringLiteral(" Then ") + variable +
                QStringLiteral(" = ") + yes.text + QStringLiteral(" Else ") + variable +
                QStringLiteral(" = ") + no.text + b.comment();
    rule.value = [holds, y = yes.value, n = no.value](const Item& i) { return holds(i) ? y(i) : n(i); };
    return rule;
}

} // namespace

QString unitCode(const QString& unit)
{
    // The match is case-sensitive: PCS gives pcs, but pcs itself gives the empty text, as does any
    // other unit.
    if (unit == QLatin1String("PCS"))
        return QStringLiteral("pcs");
    if (unit == QLatin1String("KG"))
        return QStringLiteral("kg");
    return QString();
}

QString fieldValue(const QString& value, int length)
{
    // The value is cut to the field's length, and an empty result becomes one blank: BOLT at
    // length 2 gives BO, an empty text gives a single blank.
    const QString cut = value.left(length);
    return cut.isEmpty() ? QStringLiteral(" ") : cut;
}

QString literalText(Random& random, int longest)
{
    QString text;
    // Draws up to five pieces and may give an empty text. The first piece that would pass the
    // limit ends the text, with no shorter one tried: at a limit of 10, select followed by
    // selectdo would be 14 long, so select stays alone.
    for (int n = random.below(6); n > 0; --n) {
        const QString piece = random.pick(literalPieces());
        if (text.size() + piece.size() > longest)
            break;
        text += piece;
    }
    return text;
}

QString stringLiteral(const QString& text)
{
    // The replacement works in place, so it is done on a copy.
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString sqlLiteral(const QString& text)
{
    // Doubles the apostrophe and leaves double quotes alone: it's becomes 'it''s'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

LegacyRule legacyRule(Random& random, const QString& field)
{
    QStringList literals;
    LegacyBuilder b(random, literals);
    const QString variable = QStringLiteral("var.tcibd001_") + field;
    LegacyRule rule;
    // Of ten draws, three give a bare expression, four an If chain, two a Select Case and one a
    // one-line If.
    const int shape = random.below(10);
    if (shape < 3) {
        const Piece e = b.expression();
        rule.text = e.text + b.comment();
        rule.value = e.value;
    } else if (shape < 7) {
        rule = ifChain(random, b, variable);
    } else if (shape < 9) {
        rule = selectCase(random, b, variable);
    } else {
        rule = oneLineIf(b, variable);
    }
    // Set last because the shape functions return a whole new rule, which would overwrite a list
    // stored earlier.
    rule.literals = literals;
    return rule;
}

TargetRule targetRule(Random& random, const QString& field)
{
    TargetRule rule;
    auto expression = [&] {
        QString text;
        for (int n = 1 + random.below(3); n > 0; --n) {
            if (!text.isEmpty())
                text += blank(random) + QLatin1Char('&') + blank(random);
            if (random.chance(70)) {
                // The literal is listed first and then appended from the list, so the list and the
                // text hold the same characters.
                rule.literals << stringLiteral(literalText(random));
                text += rule.literals.last();
            } else {
                text += QStringLiteral("a.code");
            }
        }
        return text;
    };
    auto comment = [&] {
        return random.chance(50) ? blank(random) + QLatin1Char('|') + commentText(random) : QString();
    };
    if (random.chance(50)) {
        rule.text = expression();
        rule.text += comment();
        return rule;
    }
    // From here the rule is a statement block that assigns to the field's variable, marked by type
    // 1; the bare expression above leaves the type at its default.
    rule.type = 1;
    const QString variable = QStringLiteral("tdsls400.") + field;
    // One step a statement: the literals are listed in the order the text holds them.
    rule.text = QStringLiteral("if a.code");
    if (random.chance(50)) {
        rule.text += QStringLiteral(" > 0");
    } else {
        rule.literals << stringLiteral(literalText(random));
        rule.text += blank(random) + (random.chance(50) ? QStringLiteral("=") : QStringLiteral("<>"));
        rule.text += blank(random) + rule.literals.last();
    }
    rule.text += QStringLiteral(" then");
    rule.text += comment();
    rule.text += lineEnd(random) + QLatin1Char('\t') + variable + QStringLiteral(" = ");
    rule.text += expression();
    rule.text += comment();
    rule.text += lineEnd(random) + QStringLiteral("else");
    rule.text += lineEnd(random) + QLatin1Char('\t') + variable + QStringLiteral(" = ");
    rule.text += expression();
    rule.text += comment();
    rule.text += lineEnd(random) + QStringLiteral("endif");
    rule.text += comment();
    return rule;
}

Filter targetFilter(Random& random)
{
    Filter filter;
    for (int n = 1 + random.below(4); n > 0; --n) {
        // Both quoting styles occur, apostrophes in about seven of ten literals and double quotes
        // in the rest, so a reader of the filter must know where either kind ends.
        const QString literal =
            random.chance(70) ? sqlLiteral(literalText(random)) : stringLiteral(literalText(random));
        if (!filter.text.isEmpty())
            filter.text += random.chance(50) ? QStringLiteral(" or ") : QStringLiteral(" and ");
        filter.text += QStringLiteral("a.code") + blank(random) +
                       (random.chance(70) ? QStringLiteral("=") : QStringLiteral("<>")) + blank(random) +
                       literal;
        filter.literals << literal;
    }
    return filter;
}

Filter legacyFilter(Random& random, const QStringList& chosen)
{
    Filter filter;
    QStringList all = chosen;
    // Adds one or two texts ending in " (none)" among the chosen ones. The bound is the size plus
    // one, so that a text can also land behind the last: with two chosen, positions 0 to 2 are
    // possible.
    for (int n = 1 + random.below(2); n > 0; --n)
        all.insert(random.below(int(all.size()) + 1), literalText(random) + QStringLiteral(" (none)"));
    for (const QString& text : all)
        filter.literals << sqlLiteral(text);
    // The blank after the comma is drawn once and used for the whole list. The listed literals
    // include the added texts as well as the chosen ones.
    filter.text = QStringLiteral("items.description in (") +
                  filter.literals.join(QStringLiteral(",") + blank(random)) + QLatin1Char(')');
    return filter;
}

} // namespace qorx::test::ruletext
