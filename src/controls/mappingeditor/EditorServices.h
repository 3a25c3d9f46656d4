#pragma once

#include <QString>

// What the editor needs from outside itself: the host that answers its events, the text document
// dialog and the external text editor. Tests give it their own.
namespace qorx::mapeditor {

// The control's events, as the host receives them.
class EditorHost
{
public:
    virtual ~EditorHost() = default;
    virtual void showSourceTablesPopUp(const QString& i_SourceTables) = 0;
    virtual void showConditionBuilderPopUp(const QString& i_ConditionString, const QString& i_SourceTables) = 0;
    virtual void showQueryBuilderPopUp(const QString& i_QueryString, const QString& i_SourceTables) = 0;
    virtual void showFunctionBuilderPopUp(const QString& StrCondition, const QString& StrSourceTables) = 0;
    virtual void saveDoneDisabled() = 0;
    virtual void saveDoneEnabled() = 0;
};

// The values the text document dialog and its callers exchange (one set per editor).
struct TxtDocExchange
{
    bool BoolTextDocument = false;
    QString StrDocumentText;
    bool BoolEditMode = false;
    qint16 IntDumpNumber = 0;
    QString StrTargetTableList;
    QString StrChosenTargetTable;
    bool textchanged = false; // the dialog's own flag, kept between uses
};

class EditorDialogs
{
public:
    virtual ~EditorDialogs() = default;
    // Text-document mode: the box shows `boxText` under `caption`; with `resetTextChanged` the
    // caller's filling of the box does not count as a change.
    virtual void textDocument(TxtDocExchange& exchange, const QString& caption, const QString& boxText,
                              bool resetTextChanged) = 0;
    // Target-table mode.
    virtual void chooseTargetTable(TxtDocExchange& exchange) = 0;
};

// Runs the external text editor on a file and waits for it; the exit code. Throws QorxError when
// the editor cannot be started.
class ExternalEditor
{
public:
    virtual ~ExternalEditor() = default;
    virtual int run(const QString& editorCommand, const QString& file) = 0;
};

// The editor as a child process: the command (split like a shell would, but run without one) and
// the file as one argument of its own. An empty command means $QORX_EDITOR, else "notepad".
class ProcessEditor : public ExternalEditor
{
public:
    int run(const QString& editorCommand, const QString& file) override;
};

} // namespace qorx::mapeditor
