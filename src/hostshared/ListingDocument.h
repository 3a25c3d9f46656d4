#pragma once

// A rule listing as a web page and as an A4 PDF. The listing's own font tags stay tags; every
// other "<", ">" and "&" of the scripts is shown as written, and the stored texts of a listing
// printed for a document (RulesRequest::forDocument) are shown as written whatever they hold.

#include <QString>

namespace qorx::host {

class ListingDocument
{
public:
    ListingDocument(QString listing, QString title);

    // The listing inside <pre>, line breaks as LF.
    QString html() const;
    // The <pre> content alone.
    static QString preformatted(const QString& listing);

    // Writes the PDF through a temporary file that replaces `path` only when complete; lines wider
    // than the page continue on the next, indented under the rule text. Needs a
    // QGuiApplication (fonts and painting); throws QorxError without one or when the file
    // cannot be written.
    void writePdf(const QString& path) const;

private:
    QString m_listing;
    QString m_title;
};

// Writes `bytes` to `path` all or nothing; throws QorxError naming the file.
void saveFile(const QString& path, const QByteArray& bytes);

} // namespace qorx::host
