#include "SelectStarReplacer.h"

#include "QorxError.h"
#include "RuleLexer.h"
#include "ScriptText.h"
#include "Vb.h"

#include <QSet>

namespace qorx::scriptgen {

namespace {

// The first `word` (any letter case) at or after `from` that begins outside a literal; -1 when none.
qsizetype findOutsideLiterals(const QString& s, const QString& word, qsizetype from)
{
    qsizetype at = s.indexOf(word, from, Qt::CaseInsensitive);
    if (at < 0)
        return -1;
    const lex::Tokens tokens = lex::tokenize(s, lex::TargetRuleSyntax);
    size_t t = 0;
    while (at >= 0) {
        while (t < tokens.size() && tokens[t].end() <= at)
            ++t;
        if (t == tokens.size() || !lex::isLiteral(tokens[t].kind))
            return at;
        at = s.indexOf(word, tokens[t].end(), Qt::CaseInsensitive);
    }
    return -1;
}

qsizetype findSelect(const QString& s, qsizetype from)
{
    const qsizetype blank = findOutsideLiterals(s, QStringLiteral("select "), from);
    if (blank >= 0)
        return blank;
    return findOutsideLiterals(s, QStringLiteral("select\t"), from);
}

// The select piece without comments and without white space; literals stay as they are.
QString cleanPiece(const QString& piece)
{
    QString out;
    out.reserve(piece.size());
    for (const lex::Token& token : lex::tokenize(piece, lex::TargetRuleSyntax)) {
        if (token.kind == lex::TokenKind::Comment || token.kind == lex::TokenKind::Blank ||
            token.kind == lex::TokenKind::LineEnd)
            continue;
        out += token.in(piece);
    }
    return out;
}

// The items of a select list: split at each "," outside a literal.
QStringList listItems(const QString& list)
{
    QStringList items{QString()};
    for (const lex::Token& token : lex::tokenize(list, lex::TargetRuleSyntax)) {
        const QStringView piece = token.in(list);
        if (token.kind == lex::TokenKind::Symbol && piece == QLatin1String(","))
            items.append(QString());
        else
            items.back() += piece;
    }
    return items;
}

// The fields of one table of a select list, each as a blank, the field, a blank and ",", with a
// line break before every fifth field of the whole list.
class FieldList
{
public:
    explicit FieldList(int& counter) : m_counter(counter) {}
    void add(const QString& field)
    {
        const QString lower = field.toLower();
        if (m_seen.contains(lower))
            return;
        m_seen.insert(lower);
        ++m_counter;
        if (m_counter % 5 == 0)
            m_text += CRLF + TAB + TAB;
        m_text += QStringLiteral(" ") + field + QStringLiteral(" ,");
    }
    const QString& text() const { return m_text; }

private:
    int& m_counter;
    QString m_text;
    QSet<QString> m_seen;
};

} // namespace

void SelectStarReplacer::BuildQueryWordList()
{
    const pugi::xml_node pre = childElement(m_state.ObjRootNode, QStringLiteral("PRE-CONDITIONS"));
    if (!pre)
        throw QorxError(err::ObjectNotSet, LibrarySource, runtimeErrorText(err::ObjectNotSet));
    QString text = elementText(pre, QStringLiteral(" "));
    for (pugi::xml_node child = m_state.ObjRootNode.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        const QString name = elementName(child);
        if (name == QStringLiteral("INFO") || name == QStringLiteral("PRE-CONDITIONS"))
            continue;
        text += QStringLiteral(" ") + elementText(child, QStringLiteral(" "));
    }
    static const QString separators[] = {
        QStringLiteral(","),  QStringLiteral("("),  QStringLiteral(")"), QStringLiteral("{"),
        QStringLiteral("}"),  QStringLiteral(","),  QStringLiteral(":"), QStringLiteral("\r"),
        QStringLiteral("\t"), QStringLiteral("\n"), QStringLiteral("="), QStringLiteral("|"),
    };
    for (const QString& c : separators)
        text.replace(c, QStringLiteral(" ") + c + QStringLiteral(" "));
    m_state.ArrQueryWords = text.split(QLatin1Char(' '));
}

bool SelectStarReplacer::Replace_Select_Star(const QString& in, QString& out)
{
    try {
        QString s = in;
        qsizetype p = findSelect(s, 0);
        while (p >= 0) {
            qsizetype a = s.lastIndexOf(QLatin1Char('\n'), p);
            if (a < 0)
                a = 0;
            qsizetype f = findOutsideLiterals(s, QStringLiteral("from"), p);
            if (f < 0)
                break;
            const QString piece = cleanPiece(s.mid(a, f - a));
            if (piece.startsWith(QStringLiteral("select"), Qt::CaseInsensitive) &&
                piece.contains(QLatin1Char('*'))) {
                QString fields;
                bool ok = true;
                BuildSelectFieldList(piece.mid(6), fields, ok);
                // The first a characters keep the line feed before the select (or, without one,
                // the first character of the text).
                const QString head = s.left(a + 1) + QStringLiteral("\n") + QStringLiteral("select") +
                                     QStringLiteral(" ") + fields + QStringLiteral("\n");
                s = head + s.mid(f);
                // Go on after the inserted list, so that its own text is never searched again.
                f = head.size();
            }
            p = findSelect(s, f);
        }
        out = s;
        return true;
    } catch (const QorxError&) {
        return false;
    }
}

void SelectStarReplacer::BuildSelectFieldList(const QString& selectList, QString& fields, bool& ok)
{
    const pugi::xml_node srcIndex = childElement(m_state.ObjInfoNode, QStringLiteral("SRCINDEX"));
    const QString srcField =
        QStringLiteral(" ") + elementText(childElement(m_state.ObjInfoNode, QStringLiteral("SRCFIELD")));
    // A word without blanks stands between blanks in the field list exactly when it is one of
    // the list's blank-separated items; the set answers that without scanning the list.
    const QStringList items = srcField.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QSet<QString> srcFields(items.begin(), items.end());
    int counter = 0;
    QString output;
    for (const QString& item : listItems(selectList)) {
        if (!item.contains(QStringLiteral(".*"))) {
            QString withoutCommas = output;
            withoutCommas.remove(QLatin1Char(','));
            output += vb::Trim(withoutCommas).isEmpty() ? QStringLiteral(" ") + item + QStringLiteral(" ")
                                                        : QStringLiteral(", ") + item + QStringLiteral(" ");
            continue;
        }
        const QString table = item.left(item.indexOf(QStringLiteral(".*")));
        FieldList list(counter);
        for (const QString& word : std::as_const(m_state.ArrQueryWords)) {
            if (!word.contains(table))
                continue;
            const bool isField =
                word.isEmpty() ? srcField.contains(QStringLiteral("  ")) : srcFields.contains(word);
            if (isField) {
                list.add(word);
            } else if (!word.contains(QLatin1Char('*')) && !word.contains(QLatin1Char('"')) &&
                       !word.isEmpty()) {
                const pugi::xml_node index = childElement(srcIndex, word);
                if (!index)
                    continue;
                // Index parts are compared and written trimmed, so that a field already taken
                // from the statement texts is not listed twice.
                for (const QString& part : vb::Split(elementText(index), QStringLiteral(","))) {
                    const QString field = vb::Trim(part);
                    if (!field.isEmpty())
                        list.add(field);
                }
            }
        }
        QString tableFields = list.text();
        if (!vb::Trim(tableFields).isEmpty())
            tableFields = tableFields.left(tableFields.lastIndexOf(QLatin1Char(',')));
        else
            tableFields = item;
        output += vb::Trim(output).isEmpty() ? QStringLiteral(" ") + tableFields + QStringLiteral(" ")
                                             : QStringLiteral(", ") + tableFields + QStringLiteral(" ");
    }
    fields = output;
    ok = true;
}

} // namespace qorx::scriptgen
