#pragma once

#include "BrowserDefinition.h"
#include "ObjectListParser.h"

#include <QString>

// The selected-row state of a browser: what the host reads through the Selected... properties.
// Only a row click changes it, so it describes the last clicked row.
namespace qorx::browsers {

struct SelectedRow
{
    QString object; // SelectedMappingObject, or SelectedFunction
    QString version;
    QString release;
    QString customer;
    QString status;
    qint16 profile = 0;
    QString user;
    bool mscript = false;
    bool comment = false;
    QString related; // RelatedChildTables
    QString base;    // BaseMappingObject
};

class BrowserSelection
{
public:
    explicit BrowserSelection(ListKind kind) : m_kind(kind) {}

    // The row click's steps that fill the selected-row state. False when the row has no name (the
    // click stops there and changes nothing else). The profile, version, release and customer come
    // from the record the row was made of, not from its "Profile [VRC]" text, so a "-" in a
    // version cannot shift them.
    bool click(const BrowserRow& row, qint16 profileType);

    // The event of a double click or Enter on the last clicked row; empty for none.
    QString doubleClickEvent(bool scm, qint16 workingProfile) const;

    const SelectedRow& selected() const { return m_selected; }

private:
    ListKind m_kind;
    SelectedRow m_selected;
};

} // namespace qorx::browsers
