#pragma once

#include "BrowserControl.h"

namespace qorx::browsers {

// The mapping-object browser ("Qorx20ShowMapObjectCtl.ShowMapObjectCtl"): the mapping objects of
// a profile in a list with status icons, two toolbars and a popup menu. The host sets the
// settings, hands it every row in one record string, and learns which row the user picked from
// the Selected... members inside its handler of each event.
class ShowMapObjectCtl : public BrowserControl
{
    Q_OBJECT
    Q_PROPERTY(QString DownloadScriptofObject READ downloadScriptofObject WRITE setDownloadScriptofObject)
    Q_PROPERTY(QString BaseMappingObject READ baseMappingObject)
    Q_PROPERTY(QString SelectedMappingObject READ selectedMappingObject)
    Q_PROPERTY(QString SelectedVersion READ selectedVersion)
    Q_PROPERTY(QString SelectedRelease READ selectedRelease)
    Q_PROPERTY(QString SelectedCustomer READ selectedCustomer)
    Q_PROPERTY(QString SelectedStatus READ selectedStatus)
    Q_PROPERTY(qint16 SelectedProfile READ selectedProfile)
    Q_PROPERTY(QString SelectedUser READ selectedUser)
    Q_PROPERTY(qint16 IsMScript READ isMScript)
    Q_PROPERTY(qint16 ShowAll READ showAll WRITE setShowAll)
    Q_PROPERTY(qint16 ProfileType READ profileType WRITE setProfileType)
    Q_PROPERTY(QString RuxUserName READ ruxUserName WRITE setRuxUserName)
    Q_PROPERTY(QString LoggedInUser READ loggedInUser WRITE setLoggedInUser)
    Q_PROPERTY(QString SCM READ scm WRITE setScm)
    Q_PROPERTY(QString RelatedChildTables READ relatedChildTables)
    Q_PROPERTY(qint16 WorkingProfile READ workingProfile WRITE setWorkingProfile)

public:
    explicit ShowMapObjectCtl(QWidget* parent = nullptr);

    QString baseMappingObject() const { return presenter().selected().base; }
    QString selectedMappingObject() const { return presenter().selected().object; }
    qint16 isMScript() const { return presenter().selected().mscript ? 1 : 0; }
    QString relatedChildTables() const { return presenter().selected().related; }

    // Selects, scrolls to and clicks the object's row (the first row when there is none); True
    // when found. With a blank version the object is searched by name.
    Q_INVOKABLE bool SearchMappingObject(const QString& StrMapObject, const QString& StrVersion,
                                         const QString& StrRelease, const QString& StrCustomer, qint16 IntProfile);
    // Fills the list from the record string and selects the object's row (or the first). Throws
    // QorxError for a bad record; the rows before it stay.
    Q_INVOKABLE void Populate_Mapping_Object(const QString& StrRecordSet, const QString& StrMapObject,
                                             const QString& StrVersion, const QString& StrRelease,
                                             const QString& StrCustomer, qint16 IntProfile);

signals:
    void ShowAllMappingObjects();
    void ShowLatestMappingObjects();
    void EditMappingObject();
    // Part of the event interface hosts bind to; never raised.
    void EditMscriptMappingObject();
    void DefineMScript();
    void CopyToCurrentVRC();
    void CheckOutMappingObject();
    void CheckInMappingObject();
    void UndoCheckOutMappingObject();
    void ViewMappingObject();
    void PreviewMapRule();
    void ViewRevisions();
    void ViewComment();
    void EditComment();
    void VerifyMappingObject();
    void SimulateMappingObject();
    void DeleteMappingObject();
    void ExpireMappingObject();
    void UnExpireMappingObject();
    // Part of the event interface hosts bind to; never raised.
    void CopyMappingObject();
    void ViewHelp();
    void PrintMappingObject();
    void DownloadScriptofObject();
};

} // namespace qorx::browsers
