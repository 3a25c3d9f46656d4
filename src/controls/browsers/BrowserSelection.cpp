/*
 * Keeps the state of the last clicked row and derives the double-click event from it. click copies
 * the row's columns and record fields into m_selected, and doubleClickEvent later reads the status
 * and profile stored there, so its answer is that of the last click.
 */
#include "BrowserSelection.h"

#include "Vb.h"

namespace qorx::browsers {

bool BrowserSelection::click(const BrowserRow& row, qint16 profileType)
{
    const bool objects = m_kind == ListKind::MappingObjects;
    if (objects)
        m_selected.mscript = false;
    // The second column holds the name. Without one the earlier selection stays, apart from
    // mscript.
    const QString name = vb::Trim(row.columns.value(1));
    if (name.isEmpty())
        return false;

    // A caption outside the table (a letter the table lacks) selects no letter, so that the row
    // offers only the commands every row has, not those of the row clicked before.
    const StatusCaption status = letterOf(m_kind, row.columns.value(0));
    m_selected.status = status.letter;
    if (objects) {
        m_selected.mscript = status.mscript;
        if (profileType == 0 || profileType == 1)
            m_selected.object = name;
        else if (profileType == 2)
            m_selected.object = QStringLiteral("zqtbl") + name;
    } else {
        m_selected.object = name;
    }

    // Mapping records have one more field ahead of the version: it is field 2 there and field 1
    // for functions.
    const int first = objects ? 1 : 0;
    m_selected.profile = row.profile;
    m_selected.version = vb::Trim(row.fields.value(first + 1));
    m_selected.release = vb::Trim(row.fields.value(first + 2));
    m_selected.customer = vb::Trim(row.fields.value(first + 3));
    m_selected.comment = row.columns.value(objects ? 5 : 7) == QLatin1String("Yes");
    m_selected.user = row.columns.value(objects ? 3 : 4);
    if (objects) {
        m_selected.related = row.columns.value(6);
        m_selected.base = row.columns.value(7);
    }
    return true;
}

QString BrowserSelection::doubleClickEvent(bool scm, qint16 workingProfile) const
{
    const QString edit =
        m_kind == ListKind::MappingObjects ? QStringLiteral("EditMappingObject") : QStringLiteral("EditFunctionObject");
    const QString view = QStringLiteral("ViewMappingObject");
    const QString& st = m_selected.status;
    const bool same = m_selected.profile == workingProfile;
    const bool opened = m_kind == ListKind::MappingObjects
                            ? st == QLatin1String("E") || st == QLatin1String("G") || st == QLatin1String("M") ||
                                  st == QLatin1String("V") || st == QLatin1String("D")
                            : st == QLatin1String("M");
    // Editing needs the row's profile to be the working one. For "N" in that profile, scm on gives
    // no event and scm off gives edit; another profile gives view.
    if (st == QLatin1String("N"))
        return scm && same ? QString() : (!scm && same ? edit : view);
    // "C" is the reverse of the opened states: it is edited with scm on, they with scm off.
    if (st == QLatin1String("C"))
        return scm && same ? edit : view;
    if (opened)
        return !scm && same ? edit : view;
    return {};
}

} // namespace qorx::browsers
