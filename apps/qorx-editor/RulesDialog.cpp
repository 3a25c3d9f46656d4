/*
 * Shows one object's rule listing as rich text in a read-only browser above a Close button. All of
 * it is set up in the constructor, and Qt's parent links own the widgets.
 */
#include "RulesDialog.h"

#include "ListingDocument.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace qorx::editorapp {

RulesDialog::RulesDialog(const QString& object, const QString& listing, QWidget* parent)
    : QDialog(parent), m_text(new QTextBrowser(this))
{
    const QString title = QStringLiteral("Rules of ") + object;
    setObjectName(QStringLiteral("RulesDialog"));
    setWindowTitle(title);
    m_text->setObjectName(QStringLiteral("RulesText"));
    // Scripts are laid out in columns: the printed page's fixed pitch and 8-column tabs.
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_text->setFont(font);
    // The tab stop is a distance, not a count of characters, so it follows from the font just set
    // and must be worked out again if that font changes.
    m_text->setTabStopDistance(8 * QFontMetricsF(font).horizontalAdvance(u' '));
    m_text->setOpenLinks(false);
    m_text->setHtml(host::ListingDocument(listing, title).html());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(buttons);
    resize(720, 560);
}

} // namespace qorx::editorapp
