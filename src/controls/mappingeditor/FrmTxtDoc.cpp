/*
 * Runs one modal dialog in two modes, picked by BoolTextDocument: a text box to read or edit, or a
 * list from which to choose a target table. Input and result both travel through the caller's
 * TxtDocExchange, held by reference, so what the dialog stores there outlives it. The wrappers at
 * the end build a new dialog for each use and call load() first, since it sets the mode, the size
 * and the enabled controls. The result of the modal run is dropped; callers learn the outcome from
 * the exchange alone.
 */
#include "FrmTxtDoc.h"

#include "PlainTextBox.h"
#include "Prompter.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace qorx::mapeditor {

FrmTxtDoc::FrmTxtDoc(TxtDocExchange& exchange, controls::Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_exchange(exchange), m_prompter(prompter), m_txtDoc(new controls::PlainTextBox(this)),
      m_lblTarget(new QLabel(QStringLiteral("Target Table"), this)), m_cmbTargetTable(new QComboBox(this)),
      m_cmdOk(new QPushButton(QStringLiteral("O&k"), this)),
      m_cmdCancel(new QPushButton(QStringLiteral("&Cancel"), this))
{
    setObjectName(QStringLiteral("FrmTxtDoc"));
    m_txtDoc->setObjectName(QStringLiteral("TxtDoc"));
    m_txtDoc->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_lblTarget->setObjectName(QStringLiteral("LBLTARGET"));
    m_cmbTargetTable->setObjectName(QStringLiteral("CmbTargetTable"));
    m_cmdOk->setObjectName(QStringLiteral("CmdOk"));
    m_cmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    place(m_lblTarget, 120, 240, 1095, 255);
    place(m_cmbTargetTable, 1200, 240, 2055, 315);
    // Filling the box from code raises this signal too, so the flag alone does not prove that the
    // user typed something.
    connect(m_txtDoc, &QPlainTextEdit::textChanged, this, [this] { m_exchange.textchanged = true; });
    connect(m_cmdOk, &QPushButton::clicked, this, &FrmTxtDoc::ok);
    connect(m_cmdCancel, &QPushButton::clicked, this, &FrmTxtDoc::cancel);
}

void FrmTxtDoc::place(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(controls::TwipsScale::of(this).toPixels({left, top, width, height}));
}

void FrmTxtDoc::load()
{
    const controls::TwipsScale scale = controls::TwipsScale::of(this);
    if (m_exchange.BoolTextDocument) {
        setFixedSize(scale.toPixelsX(8490), scale.toPixelsY(5130));
        m_txtDoc->setVisible(true);
        place(m_txtDoc, 0, 0, 8295, 4575);
        m_lblTarget->setVisible(false);
        m_cmbTargetTable->setVisible(false);
        place(m_cmdOk, 0, 4560, 1215, 255);
        place(m_cmdCancel, 1200, 4560, 1215, 255);
        // View mode leaves only Cancel or closing the window, and nothing here turns OK on again:
        // load() counts on a newly built dialog.
        if (!m_exchange.BoolEditMode) {
            m_txtDoc->setReadOnly(true);
            m_cmdOk->setEnabled(false);
        }
        return;
    }
    m_txtDoc->setVisible(false);
    m_cmbTargetTable->setVisible(true);
    m_lblTarget->setVisible(true);
    place(m_cmdOk, 840, 600, 1215, 255);
    place(m_cmdCancel, 2040, 600, 1215, 255);
    setFixedSize(scale.toPixelsX(4350), scale.toPixelsY(1230));
    // The number in signed form, as the dump texts show it: a blank before a number that is not negative.
    const qint16 n = m_exchange.IntDumpNumber;
    // The literal already ends in a blank, so 5 is shown after two blanks and -3 after one. The
    // title is set after the fixed size because changeEvent() may widen the window to fit it.
    setWindowTitle(QStringLiteral("Choose Target for Dump No: ") + (n < 0 ? QString() : QStringLiteral(" ")) +
                   QString::number(n));
    // The list must end with ";": "A;B;" splits into "A", "B" and an empty part. An empty list
    // still gives one empty part, so there is always a last one to remove, and the combo box stays
    // empty.
    QStringList tables = m_exchange.StrTargetTableList.split(QLatin1Char(';'));
    tables.removeLast(); // the empty part after the final ";"
    m_cmbTargetTable->addItems(tables);
    if (!tables.isEmpty())
        m_cmbTargetTable->setCurrentIndex(0);
}

void FrmTxtDoc::setDocumentText(const QString& text)
{
    m_txtDoc->setPlainText(text);
}

QString FrmTxtDoc::documentText() const
{
    // The box separates lines with a bare line feed, while the exchange gets CR LF: "a\nb" is
    // handed back as "a\r\nb".
    QString text = m_txtDoc->toPlainText();
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void FrmTxtDoc::ok()
{
    // Only the field of the current mode is written. With no table to choose from, the chosen name
    // becomes empty.
    if (m_exchange.BoolTextDocument)
        m_exchange.StrDocumentText = documentText();
    else
        m_exchange.StrChosenTargetTable = m_cmbTargetTable->currentText();
    m_byButton = true;
    accept();
}

void FrmTxtDoc::cancel()
{
    m_byButton = true;
    reject();
}

void FrmTxtDoc::closeEvent(QCloseEvent* event)
{
    // Asks only when an editable text was closed without OK or Cancel. The comparison with the
    // stored text keeps a mere filling of the box, or an edit typed and taken back, from raising
    // the question.
    if (!m_byButton && m_exchange.BoolTextDocument && m_exchange.BoolEditMode && m_exchange.textchanged &&
        documentText() != m_exchange.StrDocumentText) {
        if (m_prompter.message({QStringLiteral("Save Changes Done ?"), QString(), controls::PromptIcon::None,
                                controls::PromptButtons::YesNo}) == controls::PromptAnswer::Yes)
            m_exchange.StrDocumentText = documentText();
    }
    QDialog::closeEvent(event);
}

void FrmTxtDoc::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange)
        return;
    QFont bold = font();
    bold.setBold(true);
    // The title bar also holds the window's icon and its three buttons, each about a bar high.
    const int needed = QFontMetrics(bold).horizontalAdvance(windowTitle()) +
                       4 * style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // The window only ever grows: a 200 pixel title with a 30 pixel bar needs 320, and a shorter
    // title later does not shrink it.
    if (width() < needed)
        setFixedWidth(needed);
}

void WidgetEditorDialogs::textDocument(TxtDocExchange& exchange, const QString& caption, const QString& boxText,
                                       bool resetTextChanged)
{
    FrmTxtDoc dialog(exchange, m_prompter, m_parent);
    dialog.load();
    dialog.setDocumentText(boxText);
    // Must follow the filling of the box, which has just set the flag.
    if (resetTextChanged)
        exchange.textchanged = false;
    dialog.setWindowTitle(caption);
    m_prompter.dialog(dialog);
}

void WidgetEditorDialogs::chooseTargetTable(TxtDocExchange& exchange)
{
    FrmTxtDoc dialog(exchange, m_prompter, m_parent);
    dialog.load();
    m_prompter.dialog(dialog);
}

} // namespace qorx::mapeditor
