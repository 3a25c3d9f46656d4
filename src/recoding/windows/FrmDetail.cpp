/*
 * Shows one rule text in a fixed-size dialog laid out in twips and hands the text back through
 * text(). The original is kept beside the edit box, so that text() can tell an untouched rule from
 * a changed one despite the box's own line breaks. The buttons just accept or reject; reading the
 * text is up to the caller.
 */
#include "FrmDetail.h"

#include "PlainTextBox.h"
#include "Twips.h"

#include <QPlainTextEdit>
#include <QPushButton>

namespace qorx::recoding {

FrmDetail::FrmDetail(const QString& ruleDetailText, QWidget* parent)
    : QDialog(parent), m_original(ruleDetailText), m_detail(new controls::PlainTextBox(this))
{
    setObjectName(QStringLiteral("frmdetail"));
    setWindowTitle(QStringLiteral("Rule "));
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);
    setFont(verdana);
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    setFixedSize(scale.toPixels({0, 0, 5145, 3615}).size());

    m_detail->setObjectName(QStringLiteral("txtDetail"));
    m_detail->setGeometry(scale.toPixels({120, 120, 4575, 2895}));
    m_detail->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_detail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_detail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_detail->setPlainText(ruleDetailText);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("cmdok"));
    ok->setGeometry(scale.toPixels({240, 3120, 855, 375}));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one.
    ok->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    cancel->setGeometry(scale.toPixels({1200, 3120, 855, 375}));
    cancel->setAutoDefault(false);
    setTabOrder(m_detail, ok);
    setTabOrder(ok, cancel);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString FrmDetail::text() const
{
    QString shown = m_detail->toPlainText();
    QString original = m_original;
    // CR LF must go before the lone CR, or each pair would turn into two line breaks.
    original.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (shown == original)
        return m_original;
    // An edited text gets CR LF at each break, including those that were a lone LF or CR in the
    // original.
    return shown.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

} // namespace qorx::recoding
