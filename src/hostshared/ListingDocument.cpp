#include "ListingDocument.h"

#include "FileSystem.h"
#include "ListingMarkup.h"
#include "QorxError.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

namespace qorx::host {

namespace {

using namespace qorx::printrules;

// Every tag the printer writes, and the two entities of documentation texts.
const QLatin1String kPassed[] = {tag::Red,           tag::Blue,    tag::Teal, tag::Close,
                                 tag::SectionBanner, tag::Heading, tag::Lt,   tag::Gt};

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// The columns a character takes in a <pre> text at `column`: a tag none, an entity one, a TAB up to
// the next 8-column stop; and how many characters of the text it spans.
struct Piece
{
    qsizetype length = 1;
    int width = 1;
};

Piece pieceAt(const QString& line, qsizetype i, int column)
{
    const QChar c = line.at(i);
    if (c == u'<') {
        const qsizetype end = line.indexOf(u'>', i);
        if (end > i)
            return {end - i + 1, 0};
    } else if (c == u'&') {
        const qsizetype end = line.indexOf(u';', i);
        if (end > i)
            return {end - i + 1, 1};
    } else if (c == u'\t') {
        return {1, 8 - column % 8};
    }
    return {1, 1};
}

// Where a continuation of the line starts: under its text after the first TAB (the rule of a dump
// line) or under its leading blanks, whichever lies further right; at least one tab stop in, so
// that a continuation never reads as a line of its own; at most half the line.
int hangingIndent(const QString& line, int columns)
{
    int column = 0, leading = -1, afterFirstTab = 0;
    for (qsizetype i = 0; i < line.size();) {
        const Piece p = pieceAt(line, i, column);
        const QChar c = line.at(i);
        if (p.width > 0) {
            if (leading < 0 && c != u' ' && c != u'\t')
                leading = column;
            if (c == u'\t' && afterFirstTab == 0)
                afterFirstTab = column + p.width;
        }
        column += p.width;
        i += p.length;
    }
    const int indent = std::max({leading, afterFirstTab, 8});
    return std::min(indent, columns / 2);
}

// Lines of a <pre> text longer than `columns` continue on further lines, indented by their
// hanging indent, so that every character stays on the page.
QString wrapped(const QString& pre, int columns)
{
    QString out;
    out.reserve(pre.size() + pre.size() / 16);
    const QStringList lines = pre.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        if (n > 0)
            out += u'\n';
        const QString& line = lines.at(n);
        const int indent = hangingIndent(line, columns);
        int column = 0;
        for (qsizetype i = 0; i < line.size();) {
            Piece p = pieceAt(line, i, column);
            if (p.width > 0 && column + p.width > columns && column > indent) {
                out += u'\n' + QString(indent, u' ');
                column = indent;
                p = pieceAt(line, i, column);
            }
            out += QStringView(line).mid(i, p.length);
            column += p.width;
            i += p.length;
        }
    }
    return out;
}

QString page(const QString& title, const QString& pre)
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           escaped(title) + QStringLiteral("</title>\n</head>\n<body>\n<pre>") + pre +
           QStringLiteral("</pre>\n</body>\n</html>\n");
}

QorxError cannotWrite(const QString& path, const QString& why)
{
    return QorxError(err::PermissionDenied, QStringLiteral("print-rules"),
                     QStringLiteral("cannot write %1: %2").arg(path, why));
}

} // namespace

ListingDocument::ListingDocument(QString listing, QString title)
    : m_listing(std::move(listing)), m_title(std::move(title))
{
}

QString ListingDocument::preformatted(const QString& listing)
{
    QString out;
    out.reserve(listing.size() + listing.size() / 8);
    const QStringView view(listing);
    for (qsizetype i = 0; i < view.size();) {
        const QChar c = view.at(i);
        if (c == QChar(mark::Lt) || c == QChar(mark::Gt) || c == QChar(mark::Amp)) {
            // A stored text's own character (RulesRequest::forDocument).
            out += c == QChar(mark::Lt)   ? QStringLiteral("&lt;")
                   : c == QChar(mark::Gt) ? QStringLiteral("&gt;")
                                          : QStringLiteral("&amp;");
        } else if (c == u'<' || c == u'&') {
            bool passed = false;
            for (QLatin1String t : kPassed) {
                if (view.mid(i).startsWith(t)) {
                    out += t;
                    i += t.size();
                    passed = true;
                    break;
                }
            }
            if (passed)
                continue;
            out += c == u'<' ? QStringLiteral("&lt;") : QStringLiteral("&amp;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c == u'\r' && i + 1 < view.size() && view.at(i + 1) == u'\n') {
            // CR LF becomes the LF of the next step.
        } else {
            out += c;
        }
        ++i;
    }
    return out;
}

QString ListingDocument::html() const
{
    return page(m_title, preformatted(m_listing));
}

void ListingDocument::writePdf(const QString& path) const
{
    // Without a GUI application there are no fonts to lay the text out with.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw QorxError(err::InvalidCall, QStringLiteral("print-rules"),
                        QStringLiteral("PDF output needs a GUI application object"));
    // Laid out in memory, then written whole: a failed or stopped run leaves an earlier file as it was.
    QBuffer file;
    file.open(QBuffer::WriteOnly);
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The margins QTextDocument::print() would set, set here so that the width is known.
        writer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("qorx"));

        QTextDocument document;
        const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        document.setDefaultFont(font);
        QTextOption option = document.defaultTextOption();
        option.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(u' '));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document.setDefaultTextOption(option);
        // print() lays the text out on the writer inside 2 cm margins; one column is kept spare.
        const qreal advance = QFontMetricsF(font, &writer).horizontalAdvance(u' ');
        const qreal text = writer.width() - 2 * (2 / 2.54) * writer.logicalDpiX();
        const int columns = std::max(20, int(text / advance) - 1);
        document.setHtml(page(m_title, wrapped(preformatted(m_listing), columns)));
        // Should the font measure otherwise on paper, the page still wraps rather than cuts.
        QTextCursor cursor(&document);
        cursor.select(QTextCursor::Document);
        QTextBlockFormat wrapping;
        wrapping.setNonBreakableLines(false);
        cursor.mergeBlockFormat(wrapping);
        document.print(&writer);
    }
    saveFile(path, file.data());
}

void saveFile(const QString& path, const QByteArray& bytes)
{
    try {
        fs::writeFileReplacing(path, bytes);
    } catch (const QorxError& e) {
        throw cannotWrite(path, e.description());
    }
}

} // namespace qorx::host
