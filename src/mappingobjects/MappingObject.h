/*
 * Exposes a mapping object reader to a host as Qt properties and invokable methods. The accessors
 * forward to the one reader owned here, apart from the connection string, of which a copy is also
 * kept. Inputs must be set before GetMOXML, which runs the queries and builds the document; the
 * XML, the error text and the profile's values are read afterwards.
 */
#pragma once

#include "MappingObjectReader.h"

#include <QObject>

namespace qorx::mo {

// The reader component ("ZelkMappingObjects.MappingObject"): the host sets ConnectionString,
// MOProfile, MOName and User, calls GetMOXML once and reads MOXML and MOError.
class MappingObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ConnectionString READ connectionString WRITE setConnectionString)
    Q_PROPERTY(int MOEditMode READ editMode WRITE setEditMode)
    Q_PROPERTY(QString MOError READ moError)
    Q_PROPERTY(QString MOName READ moName WRITE setMoName)
    Q_PROPERTY(int MOProfile READ moProfile WRITE setMoProfile)
    Q_PROPERTY(QString MOXML READ moXml)
    Q_PROPERTY(bool MScript READ mScript WRITE setMScript)
    Q_PROPERTY(bool SCMEnabled READ scmEnabled WRITE setScmEnabled)
    Q_PROPERTY(QString User READ user WRITE setUser)
    Q_PROPERTY(QString SourceApplication READ sourceApplication)
    Q_PROPERTY(QString Version READ version)
    Q_PROPERTY(QString Release READ release)
    Q_PROPERTY(QString Customer READ customer)
    Q_PROPERTY(QString TargetApplication READ targetApplication)
public:
    enum EditMode { View = 0, Edit = 1 };
    Q_ENUM(EditMode)

    explicit MappingObject(QObject* parent = nullptr) : QObject(parent) {}
    // Takes ownership of the given reader in place of the default one. It must not be null, as the
    // accessors use it without a test.
    MappingObject(std::unique_ptr<MappingObjectReader> reader, QObject* parent = nullptr)
        : QObject(parent), m_reader(std::move(reader))
    {
    }

    QString connectionString() const { return m_connectionString; }
    void setConnectionString(const QString& s)
    {
        m_connectionString = s;
        m_reader->setConnectionString(s);
    }
    int editMode() const { return m_reader->editMode(); }
    void setEditMode(int mode) { m_reader->setEditMode(mode); }
    QString moError() const { return m_reader->errorText(); }
    // For a script object GetMOXML replaces the name with that of the base table, so it can differ
    // from the one set.
    QString moName() const { return m_reader->name(); }
    void setMoName(const QString& name) { m_reader->setName(name); }
    int moProfile() const { return m_reader->profile(); }
    void setMoProfile(int profile) { m_reader->setProfile(profile); }
    QString moXml() const { return m_reader->xml(); }
    bool mScript() const { return m_reader->mscript(); }
    // Holds only when no header row is found; otherwise GetMOXML takes the flag from that row.
    void setMScript(bool on) { m_reader->setMScript(on); }
    bool scmEnabled() const { return m_reader->scmEnabled(); }
    void setScmEnabled(bool on) { m_reader->setScmEnabled(on); }
    QString user() const { return m_reader->user(); }
    // The reader cuts or pads the user to ten characters: "bob" gets seven trailing spaces.
    void setUser(const QString& user) { m_reader->setUser(user); }
    QString sourceApplication() const { return m_reader->sourceApplication(); }
    QString targetApplication() const { return m_reader->targetApplication(); }
    QString version() const { return m_reader->version(); }
    QString release() const { return m_reader->release(); }
    QString customer() const { return m_reader->customer(); }

    Q_INVOKABLE bool GetMOXML() { return m_reader->getMOXML(); }
    // Errors recorded before GetMOXML make it fail at the precondition step, since it does not
    // clear them.
    Q_INVOKABLE void SetError(int i_IntErrorNumber, const QString& i_StrErrorDescription,
                              const QString& i_StrErrorSource = QString())
    {
        m_reader->setError(i_IntErrorNumber, i_StrErrorDescription, i_StrErrorSource);
    }

    // The reference is valid only while this object lives.
    MappingObjectReader& reader() { return *m_reader; }

private:
    std::unique_ptr<MappingObjectReader> m_reader = std::make_unique<MappingObjectReader>();
    QString m_connectionString;
};

} // namespace qorx::mo
