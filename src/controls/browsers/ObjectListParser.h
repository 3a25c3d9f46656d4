#pragma once

#include "BrowserDefinition.h"

#include <QString>
#include <QStringList>

#include <vector>

// The record string the host hands a browser (ObjectListString): records separated by "^", fields
// by "|", neither escapable, fields numbered from 0, no header. One record becomes one list row.
namespace qorx::browsers {

inline constexpr int ColumnCount = 8;

// A status letter with its caption and the position of its icon in ImgStatus (0: none).
struct StatusCaption
{
    QString letter;
    QString caption;
    int icon = 0;
    bool mscript = false;
};

// The captions of a browser, ordinary rows first, then the M-script ones (mapping objects only).
const std::vector<StatusCaption>& statusCaptions(ListKind kind);
// The caption for a letter (compared after upper-casing); nothing found: an empty caption.
StatusCaption captionOf(ListKind kind, const QString& letter, bool mscript);
// The letter back from a caption; an empty letter for a caption outside the table.
StatusCaption letterOf(ListKind kind, const QString& caption);

// One list row: the texts the list shows and the record it came from.
struct BrowserRow
{
    QString key;
    int icon = 0;                  // position in ImgStatus of the row's icon, 0: none
    QStringList columns;           // ColumnCount texts; column 0 is the status caption
    QStringList toolTips;          // ColumnCount tooltips, empty where a cell has none
    int commentColumn = -1;        // the cell that shows the comment icon, -1: none
    QStringList fields;            // the record's fields as the host sent them
    qint16 profile = 0;            // the profile field, checked at the fill
    bool bold = false;
};

class ObjectListParser
{
public:
    // Fields a record must carry.
    static int fieldCount(ListKind kind) { return kind == ListKind::MappingObjects ? 14 : 11; }

    explicit ObjectListParser(ListKind kind) : m_kind(kind) {}

    // The pieces between the "^"; blank ones are kept (the fill skips them). No limit on their
    // number.
    static QStringList records(const QString& recordSet);
    static bool isBlank(const QString& text);

    // The row of one non-blank record. `profileType` decides what the mapping-object browser shows
    // as the object name. Throws QorxError: 9 for a record with too few fields, 13 when the
    // M-script flag is no number, 13 or 6 when the profile is no 16-bit whole number.
    BrowserRow row(const QString& record, qint16 profileType) const;

private:
    BrowserRow objectRow(const QStringList& f, qint16 profileType) const;
    BrowserRow functionRow(const QStringList& f) const;

    ListKind m_kind;
};

// The profile of a record as a 16-bit whole number: 13 for text that is no whole number, 6 for
// one outside -32768..32767.
qint16 profileNumber(const QString& field);

} // namespace qorx::browsers
