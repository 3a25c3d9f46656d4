#include "MainQuerySection.h"

#include "GeneratorContext.h"
#include "RuleText.h"
#include "ValueRewriter.h"
#include "Vb.h"
#include "XmlRepository.h"

#include <array>

using qorx::vb::Compare;

namespace qorx::xmlgen {

namespace {
constexpr QStringView Keywords[] = {u"SelectDo", u"SelectEmpty", u"SelectError", u"SelectEos", u"EndSelect"};

int columnOf(const QString& icod)
{
    static const QString letters = QStringLiteral("SDEOFX");
    const QString u = icod.trimmed().toUpper();
    return u.size() == 1 ? static_cast<int>(letters.indexOf(u[0])) : -1;
}

// `text` escaped twice over, as escapeText(escapeText(text)) writes it, in one pass into `out`.
void appendEscapedTwice(QString& out, const QString& text)
{
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    qsizetype extra = 0;
    for (qsizetype i = 0; i < n; ++i)
        extra += in[i] == u'&' ? 8 : in[i] == u'<' || in[i] == u'>' ? 7 : 0;
    char16_t* to = detail::grownBy(out, n + extra);
    for (qsizetype i = 0; i < n; ++i) {
        switch (in[i]) {
        case u'&':
            detail::copyPiece(to, u"&amp;amp;");
            break;
        case u'<':
            detail::copyPiece(to, u"&amp;lt;");
            break;
        case u'>':
            detail::copyPiece(to, u"&amp;gt;");
            break;
        default:
            *to++ = in[i];
        }
    }
}
} // namespace

QString MainQuerySection::mergeCondition(const QString& q, const QString& c)
{
    // A clause word inside a literal is text.
    const auto find = [&](qint64 from, const char* word) {
        return findOutsideLiterals(q, QString::fromLatin1(word), from, lex::QueryTextSyntax);
    };
    const qint64 w = find(1, " where ");
    // A grouping clause is looked for after the where clause: one before it belongs to a subquery.
    const qint64 from = w ? w + 1 : 1;
    qint64 p = find(from, " group ");
    if (!p)
        p = find(from, " having ");
    if (!p)
        p = find(from, " order ");
    const qint64 n = q.size();
    const QString where = QStringLiteral("where ");
    if (!w && !p)
        return q + CrLf + where + c;
    if (!w)
        return q.left(p - 1) + CrLf + where + c + q.mid(p - 1, n - p);
    if (!p)
        return q.left(w + 6) + QLatin1Char('(') + q.mid(w + 6, n - w - 7) + QStringLiteral(") and ") + c;
    return q.left(w + 6) + QLatin1Char('(') + q.mid(w + 6, p - w - 7) + QStringLiteral(") and ") + c +
           q.mid(p - 1, n - p);
}

bool MainQuerySection::build(const ObjectKey& key, const QString& sourceAppl, const QString& targetAppl,
                             QString& out)
{
    // Written straight into `out`; a failure takes back what this call wrote.
    const qsizetype start = out.size();
    const bool ok = runGuarded(m_ctx, [&] {
        if (m_ctx.migrateWordCount == 0)
            return true;
        const qint64 n = m_ctx.migrateWordCount;
        std::vector<std::array<QString, 7>> table(static_cast<size_t>(n));
        const std::vector<Record> rows = m_ctx.queryParts(key);
        if (rows.empty())
            throw QorxError(120, QStringLiteral("XML Generation"),
                            QStringLiteral("No Mainquery for the Table ") + key.code());
        // Made only when thrown.
        const auto tooMany = [&] {
            return QorxError(9, QStringLiteral("XML Generation"),
                             QStringLiteral("More source tables in the main queries than migrate statements in the "
                                            "pre-condition of the Table ") +
                                 key.code());
        };
        qint64 r = 0;
        QString current;
        for (const Record& row : rows) {
            const QString source = text(row, "scpac") + text(row, "scmod") + text(row, "sflno");
            if (!current.isEmpty() && current != source) {
                if (r >= n)
                    throw tooMany();
                table[r][6] = current;
                ++r;
            }
            current = source;
            // A NULL part reads as an empty one: a select part then fails as a missing select.
            // Parts are kept as stored and escaped where they are written: the select text of a
            // split goes through the rule normaliser first, which would take the "&" of an
            // entity reference for an operator and tear it apart.
            const QString part = text(row, "qury");
            const int column = columnOf(text(row, "icod"));
            if (column < 0)
                continue;
            if (column == 0 && part.isEmpty())
                throw QorxError(121, QStringLiteral("XML Generation"),
                                QStringLiteral("No Proper Main query defined for the Source ") + source +
                                    QStringLiteral(" Target ") + key.code() + QStringLiteral(" combination."));
            if (r >= n)
                throw tooMany();
            table[r][column] = part;
        }
        if (r >= n)
            throw tooMany();
        table[r][6] = current;

        ValueRewriter rewriter(m_ctx);
        QString block;
        for (qint64 k = 0; k <= r; ++k) {
            const auto& row = table[k];
            const QString& code = row[6];
            appendAll(out, u"<", code, u">\r\n");
            if (row[0].isEmpty()) {
                appendAll(out, u"</", code, u">\r\n");
                continue;
            }
            // Most runs split no source table: then no code is upper-cased to look for one.
            const QString condition =
                m_ctx.splitConditions.isEmpty() ? QString() : m_ctx.splitConditions.value(code.toUpper());
            out += u"\r\n";
            if (condition.isEmpty()) {
                // Escaped once as read and once as written, so that a parser returns it escaped
                // once.
                appendEscapedTwice(out, row[0]);
            } else {
                // The normaliser escapes a split's select text itself.
                QString normalised;
                if (!runGuarded(m_ctx, [&] {
                        normalised = normaliseRuleText(row[0]);
                        return true;
                    }))
                    return false;
                out += escapeText(mergeCondition(normalised, condition));
            }
            block.resize(0);
            for (int c = 1; c <= 5; ++c) {
                if (!onlyBlanks(row[c]))
                    appendAll(block, u"\r\n", Keywords[c - 1], u"\r\n", escapeText(row[c]));
            }
            if (onlyBlanks(row[5]))
                block += u"\r\nEndSelect\r\n";
            QString rewritten;
            if (!rewriter.replaceEmptyDefaultTarget(sourceAppl, targetAppl, block, rewritten))
                return false;
            appendAll(out, escapeText(rewritten), u"\r\n</", code, u">\r\n");
        }
        return true;
    });
    if (!ok)
        out.truncate(start);
    return ok;
}

} // namespace qorx::xmlgen
