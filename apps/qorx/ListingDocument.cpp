/*
 * Turns a rules listing into a web page or an A4 PDF and writes bytes to files. Both forms share
 * one path: preformatted() makes the listing fit for a pre element, html() wraps the result in a
 * page, and writePdf() lays that same page out on paper. File output goes through QSaveFile, so an
 * existing file keeps its content unless commit() succeeds.
 */
#include "ListingDocument.h"

#include "ListingMarkup.h"
#include "QorxError.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextOption>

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

// Both texts go into one arg() call, which replaces in a single pass, so a path that itself holds
// "%2" stays as it is.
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
        if (c == u'<' || c == u'&') {
            bool passed = false;
            // At '<' or '&' a text of kPassed is copied whole and i jumps past it. Otherwise the
            // character is escaped alone: "a < b" becomes "a &lt; b".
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
            // A CR without an LF after it also lands here and is copied.
            out += c;
        }
        ++i;
    }
    return out;
}

QString ListingDocument::html() const
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           escaped(m_title) + QStringLiteral("</title>\n</head>\n<body>\n<pre>") + preformatted(m_listing) +
           QStringLiteral("</pre>\n</body>\n</html>\n");
}

void ListingDocument::writePdf(const QString& path) const
{
    // Without a GUI application there are no fonts to lay the text out with.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw QorxError(err::InvalidCall, QStringLiteral("print-rules"),
                        QStringLiteral("PDF output needs a GUI application object"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file.errorString());
    {
        // The writer lives in a block of its own so that it is gone, with its output handed to the
        // file, before commit() puts the file in place.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("qorx"));

        QTextDocument document;
        const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        document.setDefaultFont(font);
        QTextOption option = document.defaultTextOption();
        // A tab stop is eight fixed-width spaces: with a space 7 units wide, one every 56 units.
        option.setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(u' '));
        document.setDefaultTextOption(option);
        document.setHtml(html());
        document.print(&writer);
    }
    if (!file.commit())
        throw cannotWrite(path, file.errorString());
}

void saveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw cannotWrite(path, file.errorString());
    // A short count is a failure as well as -1; throwing before commit() discards the temporary
    // file.
    if (file.write(bytes) != bytes.size())
        throw cannotWrite(path, file.errorString());
    if (!file.commit())
        throw cannotWrite(path, file.errorString());
}

} // namespace qorx::host
