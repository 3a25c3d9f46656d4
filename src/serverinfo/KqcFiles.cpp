/*
 * Writes, changes and deletes client configuration files through a configuration object whose
 * methods and properties are reached by name at run time. Each operation first parses the settings
 * string, so a malformed one throws before the object is created. Creating loads a template file
 * and modifying loads the existing file; both then overwrite the same set of properties and save
 * to the path the settings yield. Failures leave as exceptions, with 120 to 123 marking the failed
 * step.
 */
#include "KqcFiles.h"

#include "ComponentRegistry.h"
#include "KqcSettings.h"
#include "ServerError.h"
#include "Vb.h"

#include <QDir>

namespace qorx::serverinfo {

ConfigurationObject::ConfigurationObject() : m_object(ComponentRegistry::instance().create(QStringLiteral("Tarvo.Configuration"))) {}

ConfigurationObject::~ConfigurationObject() = default;

// Method names here and in save and remove are plain strings, so a misspelt one passes the
// compiler and shows only at run time.
bool ConfigurationObject::load(const QString& path)
{
    return late::call(m_object.get(), QStringLiteral("Load"), {path}).toBool();
}

bool ConfigurationObject::save(const QString& path)
{
    return late::call(m_object.get(), QStringLiteral("Save"), {path}).toBool();
}

bool ConfigurationObject::remove(const QString& path)
{
    return late::call(m_object.get(), QStringLiteral("Delete"), {path}).toBool();
}

void ConfigurationObject::set(const char* property, const QVariant& value)
{
    late::setProperty(m_object.get(), QLatin1String(property), value);
}

QString ConfigurationObject::text(const char* property)
{
    return late::property(m_object.get(), QLatin1String(property)).toString();
}

namespace {

// The indexes follow the field order of the settings string. The highest is 13, which is why both
// callers demand 14 fields when parsing.
void applySettings(ConfigurationObject& config, const KqcSettings& s)
{
    config.set("HostName", s.field(5));
    config.set("ServerDXR", s.field(6));
    config.set("UserName", s.field(8));
    config.set("LoginDialog", QStringLiteral("NO"));
    config.set("Password", s.field(9));
    config.set("Command", s.field(11));
    config.set("Protocol", s.field(12));
    // A port that reads as zero is not written, so the loaded file keeps its own Portnumber.
    const double port = vb::Val(s.field(13));
    if (port != 0)
        config.set("Portnumber", port);
    config.set("Procvm", s.field(10));
}

} // namespace

QString templateFile(const QString& root)
{
    const QString folder = userFolder(root);
    QDir dir(folder);
    if (!dir.exists())
        throw QorxError(err::PathNotFound, folder, runtimeErrorText(err::PathNotFound) + QStringLiteral(": ") + folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // The extension starts at the first dot: "Base.KQC" matches, but "base.v2.kqc" gives
        // ".v2.kqc" and is passed over.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if ((dot >= 0 && name.mid(dot).toLower() == QLatin1String(".kqc")) ||
            name.toLower() == QLatin1String("empty.txt"))
            return dir.filePath(name);
    }
    return {};
}

void createConfiguration(const QString& settingsString)
{
    const KqcSettings s = KqcSettings::parse(settingsString, 14);
    ConfigurationObject config;
    QString source;
    try {
        source = templateFile(s.root());
    } catch (const QorxError&) {
        // The finder's own failure is replaced by error 120 below.
    }
    if (source.isEmpty())
        throw fault(120, QStringLiteral(" KQC Configuration Object - No KQC Configuration File Exist."));
    config.load(source);
    applySettings(config, s);
    if (!config.save(s.filePath()))
        throw fault(122, QStringLiteral("Tarvo configuration Object - Unable to save KQC information."));
}

// Loads the very file it saves to, so properties that applySettings does not set keep their loaded
// values.
void modifyConfiguration(const QString& settingsString)
{
    const KqcSettings s = KqcSettings::parse(settingsString, 14);
    ConfigurationObject config;
    if (!config.load(s.filePath()))
        throw fault(121, QStringLiteral(" Tarvo Configuration Object - Cannot Modify the ") + s.filePath() +
                             QStringLiteral(" KQC File."));
    applySettings(config, s);
    if (!config.save(s.filePath()))
        throw QorxError::runtime(122, ObjectGeneration);
}

void deleteConfiguration(const QString& settingsString)
{
    // The default minimum of three fields is enough, as the path needs only fields 0 and 2.
    const KqcSettings s = KqcSettings::parse(settingsString);
    ConfigurationObject config;
    if (!config.remove(s.filePath()))
        throw fault(123, QStringLiteral(" Tarvo Configuration Object - Unable to Delete the KQC Configuration"));
}

} // namespace qorx::serverinfo
