#pragma once

#include "MappingObjectSaver.h"

#include <QObject>

namespace qorx::mo {

// The saver component ("ZelkMappingObjects.UpdateMO"): the host sets ConnectionString,
// MigrationProfile, User, MappingObjectName and MappingObject (parsed when set), calls
// SaveMappingObject and reads MappingObjectError. A host saves again with a new object.
class UpdateMO : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ConnectionString READ connectionString WRITE setConnectionString)
    Q_PROPERTY(QString MappingObject READ mappingObject WRITE setMappingObject)
    Q_PROPERTY(QString MappingObjectName READ mappingObjectName WRITE setMappingObjectName)
    Q_PROPERTY(int MigrationProfile READ migrationProfile WRITE setMigrationProfile)
    Q_PROPERTY(QString User READ user WRITE setUser)
    Q_PROPERTY(QString MappingObjectError READ mappingObjectError)
    // For a text that did not load: the private copy kept of it and where the parser stopped.
    Q_PROPERTY(QString BadXMLPath READ badXmlPath)
    Q_PROPERTY(QString BadXMLPosition READ badXmlPosition)
    // On: a rule for a field the target table's dictionary entry lacks is refused.
    Q_PROPERTY(bool CheckRuleFields READ checkRuleFields WRITE setCheckRuleFields)
    // After a save: the rules it dropped with whole dumps ("the 5 rules of dump 1"); empty when none.
    Q_PROPERTY(QString DroppedRules READ droppedRules)
public:
    explicit UpdateMO(QObject* parent = nullptr)
        : QObject(parent), m_saver(std::make_unique<MappingObjectSaver>())
    {
    }
    UpdateMO(std::unique_ptr<MappingObjectSaver> saver, QObject* parent = nullptr)
        : QObject(parent), m_saver(std::move(saver))
    {
    }

    // Write-only properties read back as empty texts; hosts only set them.
    QString connectionString() const { return {}; }
    void setConnectionString(const QString& s) { m_saver->setConnectionString(s); }
    QString mappingObject() const { return {}; }
    void setMappingObject(const QString& text) { m_saver->setMappingObject(text); }
    QString mappingObjectName() const { return {}; }
    void setMappingObjectName(const QString& name) { m_saver->setMappingObjectName(name); }
    int migrationProfile() const { return 0; }
    // A 16-bit number: one outside that range records 6 and is not stored.
    void setMigrationProfile(int profile)
    {
        try {
            m_saver->setMigrationProfile(toInt16(profile, QStringLiteral("MigrationProfile")));
        } catch (const QorxError& e) {
            m_saver->setError(e.number(), e.description(), QStringLiteral("MigrationProfile"));
        }
    }
    QString user() const { return m_saver->user(); }
    void setUser(const QString& user) { m_saver->setUser(user); }
    QString mappingObjectError() const { return m_saver->errorText(); }
    QString badXmlPath() const { return m_saver->badXmlPath(); }
    bool checkRuleFields() const { return false; }
    void setCheckRuleFields(bool check) { m_saver->setCheckRuleFields(check); }
    QString badXmlPosition() const { return m_saver->badXmlWhere(); }
    QString droppedRules() const { return m_saver->droppedRules(); }

    Q_INVOKABLE bool SaveMappingObject() { return m_saver->saveMappingObject(); }
    Q_INVOKABLE void SetError(int i_IntErrorNumber, const QString& i_StrErrorDescription,
                              const QString& i_StrErrorSource = QString())
    {
        m_saver->setError(i_IntErrorNumber, i_StrErrorDescription, i_StrErrorSource);
    }

    MappingObjectSaver& saver() { return *m_saver; }

private:
    std::unique_ptr<MappingObjectSaver> m_saver;
};

} // namespace qorx::mo
