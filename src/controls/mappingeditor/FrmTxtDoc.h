#pragma once

#include "EditorServices.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qorx::controls {
class Prompter;
}

namespace qorx::mapeditor {

// The editor's one dialog: a documentation text to read or edit, or the target table of an
// M-script dump to choose. It exchanges its values with its caller through a TxtDocExchange,
// which the caller fills before and reads after the dialog.
class FrmTxtDoc : public QDialog
{
    Q_OBJECT
public:
    FrmTxtDoc(TxtDocExchange& exchange, controls::Prompter& prompter, QWidget* parent = nullptr);

    // Lays the dialog out for the mode the exchange names (BoolTextDocument).
    void load();
    // The caller's filling of the document box (counts as a change, as any change does).
    void setDocumentText(const QString& text);
    QString documentText() const;

    QPlainTextEdit* txtDoc() const { return m_txtDoc; }
    QComboBox* targetTables() const { return m_cmbTargetTable; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A title is never cut: the dialog is at least as wide as its title bar needs.
    void changeEvent(QEvent* event) override;

private:
    void ok();
    void cancel();
    void place(QWidget* w, int left, int top, int width, int height);

    TxtDocExchange& m_exchange;
    controls::Prompter& m_prompter;
    QPlainTextEdit* m_txtDoc;
    QLabel* m_lblTarget;
    QComboBox* m_cmbTargetTable;
    QPushButton* m_cmdOk;
    QPushButton* m_cmdCancel;
    bool m_byButton = false;
};

// The dialogs of a running editor: FrmTxtDoc shown through the prompter.
class WidgetEditorDialogs : public EditorDialogs
{
public:
    WidgetEditorDialogs(controls::Prompter& prompter, QWidget* parent) : m_prompter(prompter), m_parent(parent) {}
    void textDocument(TxtDocExchange& exchange, const QString& caption, const QString& boxText,
                      bool resetTextChanged) override;
    void chooseTargetTable(TxtDocExchange& exchange) override;

private:
    controls::Prompter& m_prompter;
    QWidget* m_parent;
};

} // namespace qorx::mapeditor
