// The settings store: the layered settings files in which the control manager
// keeps the master copy of the settings, the memory-only cache, and the read
// path that answers metadata settings from the record of a shown saved file.
//
// The front end reads these files in this file only; it never writes them
// (every change goes through the settings facade to the control manager).

#include "Cfg_Settings.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "Ilc_MetaData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstring>

QHash<Cfg_Settings::SettingId, QVariant> Cfg_Settings::s_ephemeralSettingsCache;
QHash<Cfg_Settings::SettingId, QVariant> Cfg_Settings::s_ephemeralSettingsCacheForLiveUltrasound;
Ilc_MetaData *Cfg_Settings::s_metadata = nullptr;
Ilc_MetaData *Cfg_Settings::old_metadata = nullptr;

namespace {
const char Organisation[] = "Quendal";
// Where the control manager keeps the files on the device: the organisation's
// folder in root's configuration directory, which is also Qt's default there.
const char DeviceConfigFolder[] = "/home/root/.config";
// Reading a record value for a setting: at most 1023 characters.
constexpr unsigned RecordValueSize = 1024;
// Two records describe a setting alike when the first 128 bytes agree.
constexpr unsigned CompareSize = 128;

// The file objects of layers 1 to 4 (index 0 unused: memory only has none)
// and the current selection of user preset, probe and exam type.
struct StoreState {
    Cfg_Settings *files[5] = {};
    int user = 0;
    QString probe;
    QString exam;
};

StoreState &store()
{
    static StoreState state;
    return state;
}

bool isSetting(Cfg_Settings::SettingId id)
{
    return id >= 0 && id < Cfg_Settings::LAST_SETTING;
}

// Settings whose values never appear in a log line.
constexpr Cfg_Settings::SettingId SecretSettings[] = {
    Cfg_Settings::SAMBA_PASSWORD,
    Cfg_Settings::WIFI_DIRECT_PASSPHRASE,
};

bool isSecret(Cfg_Settings::SettingId id)
{
    for (Cfg_Settings::SettingId secret : SecretSettings)
        if (secret == id)
            return true;
    return false;
}

bool shownFromRecord(const Cfg_Settings::SettingsConfig &config, Ilc_MetaData *record)
{
    return record && config.isMetadata();
}
} // namespace

Cfg_Settings::Cfg_Settings(const QString &application)
{
    // A development machine keeps the files under the device root; on the
    // device Qt's default folder is already the one the control manager uses.
    // Set before each file object is made, so that it follows the root.
    if (DeviceRoot::isSet())
        QSettings::setPath(
            QSettings::NativeFormat, QSettings::UserScope, DeviceRoot::path(QString::fromLatin1(DeviceConfigFolder)));
    m_settings = new QSettings(
        QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(Organisation), application, this);
    // Only the control manager's files count: no organisation-wide or
    // system-wide file stands in for a missing key.
    m_settings->setFallbacksEnabled(false);
}

Cfg_Settings::~Cfg_Settings() = default;

void Cfg_Settings::emitMetadataChanged()
{
    Q_EMIT metadataChanged();
}

Cfg_Settings *Cfg_Settings::Instance(
    Cfg_Settings::SettingType type, int user, const QString &probe, const QString &exam)
{
    StoreState &s = store();
    // Without a probe (and so without an exam) the per-user file holds the
    // probe and exam layers too.
    if ((type == PER_USER_PROBE || type == PER_USER_PROBE_EXAM) && !s.files[PER_USER_PROBE] && probe.isEmpty())
        type = PER_USER;
    if (type == PER_USER && !s.files[PER_USER] && user == -1)
        user = 0;

    // A file made for "the current one" (user -1, empty probe or exam) is
    // named after the current selection, never after the placeholders.
    const int nameUser = user < 0 ? s.user : user;
    const QString nameProbe = probe.isEmpty() ? s.probe : probe;
    const QString nameExam = exam.isEmpty() ? s.exam : exam;

    Cfg_Settings *&file = s.files[qBound(0, static_cast<int>(type), 4)];
    switch (type) {
    case GLOBAL: break;
    case PER_USER:
        if (user >= 0 && file && user != s.user) {
            delete file;
            file = nullptr;
        }
        if (!file)
            file = new Cfg_Settings(QStringLiteral("VeltrinPreset%1").arg(nameUser));
        return file;
    case PER_USER_PROBE:
        if (file && ((!probe.isEmpty() && probe != s.probe) || (user != -1 && user != s.user))) {
            delete file;
            file = nullptr;
        }
        if (!file)
            file = new Cfg_Settings(QStringLiteral("VeltrinPreset%1-%2").arg(nameUser).arg(nameProbe));
        return file;
    case PER_USER_PROBE_EXAM:
        if (file && !exam.isEmpty()) {
            delete file;
            file = nullptr;
        }
        if (!file)
            file = new Cfg_Settings(QStringLiteral("VeltrinPreset%1-%2-%3").arg(nameUser).arg(nameProbe, nameExam));
        return file;
    default: return nullptr;
    }
    if (!file)
        file = new Cfg_Settings(QStringLiteral("Veltrin"));
    return file;
}

bool Cfg_Settings::hasValue(Cfg_Settings::SettingId id)
{
    if (!isSetting(id))
        return false;
    Cfg_Settings *file = Instance(settingType(id), -1, QString(), QString());
    if (!file)
        return false;
    // The control manager rewrites the files while we run: pick up its
    // latest version (sync re-reads a file only when it changed on disk).
    file->m_settings->sync();
    return QFileInfo::exists(file->m_settings->fileName())
        && file->m_settings->contains(QLatin1String(settingName(id)));
}

QVariant Cfg_Settings::value(Cfg_Settings::SettingId id)
{
    if (!isSetting(id))
        return limits(id).defaultValue();
    const SettingsConfig config = getCfgSetting(id);

    if (shownFromRecord(config, s_metadata)) {
        char text[RecordValueSize];
        if (s_metadata->getStringForCfgSetting(id, text, sizeof text) == CPF_OK)
            return QVariant(QString::fromUtf8(text));
        return QVariant();
    }
    if (hasValue(id))
        return Instance(config.type(), -1, QString(), QString())->m_settings->value(QLatin1String(settingName(id)));
    const auto cached = s_ephemeralSettingsCache.constFind(id);
    if (cached != s_ephemeralSettingsCache.constEnd())
        return cached.value();
    return config.limits().defaultValue();
}

void Cfg_Settings::setValue(Cfg_Settings::SettingId id, const QVariant &value)
{
    if (!isSetting(id))
        return;
    const SettingsConfig config = getCfgSetting(id);
    // A shown saved file's description is not the live unit's to change.
    if (shownFromRecord(config, s_metadata))
        return;
    cpf_trace(4, "TRACE: Cfg_Settings::setValue %s = %s\n", settingName(id),
        isSecret(id) ? "(hidden)" : value.toString().toUtf8().constData());
    if (config.type() == MEMORY_ONLY) {
        s_ephemeralSettingsCache.insert(id, value);
        s_ephemeralSettingsCacheForLiveUltrasound.insert(id, value);
        return;
    }
    Cfg_Settings *file = Instance(config.type(), -1, QString(), QString());
    if (!file)
        return;
    file->m_settings->setValue(QLatin1String(settingName(id)), value);
    file->m_settings->sync();
}

void Cfg_Settings::remove(Cfg_Settings::SettingId id)
{
    if (!isSetting(id) || shownFromRecord(getCfgSetting(id), s_metadata))
        return;
    clear(id);
}

void Cfg_Settings::clear(Cfg_Settings::SettingId id)
{
    if (!isSetting(id))
        return;
    const SettingType type = settingType(id);
    if (type == MEMORY_ONLY) {
        // A memory-only setting has no file: forgetting it means the cache.
        s_ephemeralSettingsCache.remove(id);
        s_ephemeralSettingsCacheForLiveUltrasound.remove(id);
        return;
    }
    Cfg_Settings *file = Instance(type, -1, QString(), QString());
    if (!file)
        return;
    file->m_settings->remove(QLatin1String(settingName(id)));
    file->m_settings->sync();
}

void Cfg_Settings::resetSettings(Cfg_Settings *settings)
{
    if (!settings)
        return;
    settings->m_settings->clear();
    settings->m_settings->sync();
}

void Cfg_Settings::resetProbeSettings()
{
    resetSettings(store().files[PER_USER_PROBE_EXAM]);
    resetSettings(store().files[PER_USER_PROBE]);
}

void Cfg_Settings::resetUserSettings()
{
    resetProbeSettings();
    resetSettings(store().files[PER_USER]);
}

void Cfg_Settings::resetAllSettings()
{
    resetUserSettings();
    Cfg_Settings *global = Instance(GLOBAL, -1, QString(), QString());
    resetSettings(global);

    // Every settings file of every user, probe and exam lies beside the
    // global one; remove them all, open or not.
    const QDir folder = QFileInfo(global->m_settings->fileName()).absoluteDir();
    const QStringList files =
        folder.entryList({QStringLiteral("Veltrin*.conf")}, QDir::Files | QDir::System | QDir::CaseSensitive);
    for (const QString &name : files) {
        if (!QFile::remove(folder.filePath(name)))
            CPF_LOG(ERROR, "Cfg_Settings") << "Cannot delete settings file " << folder.filePath(name);
    }
}

int Cfg_Settings::changeUser(int user, bool query)
{
    StoreState &s = store();
    if (query)
        return s.user;
    Instance(PER_USER, user, QString(), QString());
    Instance(PER_USER_PROBE, user, s.probe, QString());

    // The new user's exam type: the item of the exam list its index selects.
    const QStringList exams = value(EXAM_TYPE_OPTIONS).toString().split(QLatin1Char(','));
    const QVariant stored = value(EXAM_TYPE_INDEX);
    const int index = stored.isValid() && !stored.isNull() ? stored.toInt() : 0;
    if (index >= 0 && index < exams.size() && exams.at(index) != s.exam)
        changeExam(exams.at(index), false);

    Instance(PER_USER_PROBE_EXAM, user, s.probe, s.exam);
    s.user = user;
    return s.user;
}

QString Cfg_Settings::changeProbe(const QString &probe, bool query)
{
    StoreState &s = store();
    if (query)
        return s.probe;
    Instance(PER_USER_PROBE, s.user, probe, QString());
    s.probe = probe;
    return s.probe;
}

QString Cfg_Settings::changeExam(const QString &exam, bool query)
{
    StoreState &s = store();
    if (query)
        return s.exam;
    Instance(PER_USER_PROBE_EXAM, s.user, s.probe, exam);
    s.exam = exam;
    return s.exam;
}

int Cfg_Settings::user()
{
    return changeUser(0, true);
}

QString Cfg_Settings::probeName()
{
    return changeProbe(QString(), true);
}

QString Cfg_Settings::examName()
{
    return changeExam(QString(), true);
}

void Cfg_Settings::setMetadata(Ilc_MetaData *metadata, bool reset)
{
    if (metadata == s_metadata && !reset)
        return;
    old_metadata = reset ? nullptr : s_metadata;
    s_metadata = metadata;
    // Back to live scanning: reads see the live memory-only values again.
    if (!metadata)
        s_ephemeralSettingsCache = s_ephemeralSettingsCacheForLiveUltrasound;
    Instance(GLOBAL, -1, QString(), QString())->emitMetadataChanged();
}

Ilc_MetaData *Cfg_Settings::metadata()
{
    return s_metadata;
}

void Cfg_Settings::clearOldMetadata()
{
    old_metadata = nullptr;
}

bool Cfg_Settings::metadataChanged(Cfg_Settings::SettingId id)
{
    if (!s_metadata || !old_metadata)
        return true;
    char shown[CompareSize] = {};
    char before[CompareSize] = {};
    if (s_metadata->getStringForCfgSetting(id, shown, sizeof shown) != CPF_OK
        || old_metadata->getStringForCfgSetting(id, before, sizeof before) != CPF_OK)
        return true;
    return std::memcmp(shown, before, sizeof shown) != 0;
}
