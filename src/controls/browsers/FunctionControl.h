/*
 * Declares what a host sees of the function browser: properties, invokable calls and signals,
 * which Qt's meta-object system exposes by name. Calls go down to the base class, and the user's
 * commands come back up as signals. The definition in FunctionCommands spells the signal names as
 * strings, so a signal renamed here has to be renamed there too.
 */
#pragma once

#include "BrowserControl.h"

namespace qorx::browsers {

// The function browser ("Qorx21FunctionControl.FunctionControl"): the library functions
// (includes) of one or more profiles, built like the mapping-object browser and sharing its
// search, sort, key and mouse handling.
class FunctionControl : public BrowserControl
{
    Q_OBJECT
    Q_PROPERTY(QString BaseMappingObject READ baseMappingObject)
    Q_PROPERTY(QString SelectedFunction READ selectedFunction)
    Q_PROPERTY(QString SelectedVersion READ selectedVersion)
    Q_PROPERTY(QString SelectedRelease READ selectedRelease)
    Q_PROPERTY(QString SelectedCustomer READ selectedCustomer)
    Q_PROPERTY(QString SelectedStatus READ selectedStatus)
    Q_PROPERTY(qint16 SelectedProfile READ selectedProfile)
    Q_PROPERTY(QString SelectedUser READ selectedUser)
    Q_PROPERTY(QString DownloadScriptofObject READ downloadScriptofObject WRITE setDownloadScriptofObject)
    Q_PROPERTY(qint16 ShowAll READ showAll WRITE setShowAll)
    Q_PROPERTY(qint16 ProfileType READ profileType WRITE setProfileType)
    Q_PROPERTY(QString RuxUserName READ ruxUserName WRITE setRuxUserName)
    Q_PROPERTY(QString LoggedInUser READ loggedInUser WRITE setLoggedInUser)
    Q_PROPERTY(QString SCM READ scm WRITE setScm)
    Q_PROPERTY(qint16 WorkingProfile READ workingProfile WRITE setWorkingProfile)

public:
    explicit FunctionControl(QWidget* parent = nullptr);

    // Always empty.
    QString baseMappingObject() const { return {}; }
    // Reads the presenter on each call, so the value follows the selection; nothing is cached
    // here.
    QString selectedFunction() const { return presenter().selected().object; }

    Q_INVOKABLE bool SearchMappingObject(const QString& StrMapObject, const QString& StrVersion,
                                         const QString& StrRelease, const QString& StrCustomer, qint16 IntProfile);
    // The record set comes first; the five arguments after it are those of SearchMappingObject, in
    // the same order.
    Q_INVOKABLE void Populate_Mapping_Object(const QString& StrRecordSet, const QString& StrMapObject,
                                             const QString& StrVersion, const QString& StrRelease,
                                             const QString& StrCustomer, qint16 IntProfile);

signals:
    void ShowAllFunctionObjects();
    void ShowLatestFunctionObjects();
    void EditFunctionObject();
    void NewInclude();
    void CopyToCurrentVRC();
    void CheckOutMappingObject();
    void CheckInMappingObject();
    void UndoCheckOutMappingObject();
    void ViewMappingObject();
    void ViewRevisions();
    void ViewComment();
    void EditComment();
    void DeleteMappingObject();
    // This and UnExpireMappingObject belong to the one two-state Expired button, whose entries in
    // the definition therefore name no event.
    void ExpireMappingObject();
    void UnExpireMappingObject();
    // Part of the event interface hosts bind to; never raised.
    void CopyMappingObject();
    void ViewHelp();
    void PrintMappingObject();
};

} // namespace qorx::browsers
