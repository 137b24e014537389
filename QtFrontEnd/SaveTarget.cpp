#include "SaveTarget.h"

#include "Ctl_Msg.h"
#include "Settings.h"

#include <QHash>

namespace {
using S = Cfg_Settings;
constexpr auto kApply = Ctl_MsgPayload::APPLY_NORMAL;

// The animals accepted per session name while the unit runs, also those of
// an earlier session of the same name, whose files share the folder: what
// tells the current animal from the others of its herd.
QHash<QString, QStringList> &animalsOfSessions()
{
    static QHash<QString, QStringList> animals;
    return animals;
}
} // namespace

void SaveTarget::write(const std::array<QString, 13> &patient, bool keepLastLoadDir, const QString &session,
    const QString &secondTag, int animalCount)
{
    static_assert(patientSettings.back() == S::LAST_LOAD_DIR);
    const QStringList before = exam();
    const QString beforeName = examName();
    const std::size_t count = keepLastLoadDir ? patient.size() - 1 : patient.size();
    for (std::size_t i = 0; i < count; ++i)
        Settings::setValue(patientSettings[i], patient[i], kApply);
    // Read first: the facade drops an unchanged value only once it holds
    // the setting, and a patient's exam, session or none, writes these
    // only where they change.
    const auto setSessionValue = [](S::SettingId id, const QVariant &value) {
        Settings::value(id);
        Settings::setValue(id, value, kApply);
    };
    setSessionValue(S::CARCASS_SCAN_SESSION, session);
    setSessionValue(S::SECOND_TAG, secondTag);
    setSessionValue(S::CARCASS_MERIT_ANIMAL_COUNT, animalCount);
    if (!before.isEmpty() && exam() != before)
        Q_EMIT events()->examEnded(beforeName);
}

void SaveTarget::choosePatient(const PatientQuery::Result &record, bool keepLastLoadDir)
{
    write({record.idKey, record.name, record.species, record.id, record.owner, record.gender, record.neutered,
              record.birthdate, record.age, record.weight, record.rfidTag, record.name, QString()},
        keepLastLoadDir, QString(), QString(), 0);
}

void SaveTarget::chooseAnimal(const Animal &animal)
{
    const bool sameSession = !animal.session.isEmpty() && animal.session == session();
    // The review browser's last folder stays while the folder does.
    const bool sameFolder = animal.session == Settings::value(S::PATIENT_DIRECTORY).toString();
    const int before = sameSession ? Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt() : 0;
    write({QString(), animal.session, QString(), animal.id, QString(), QString(), QString(), QString(), QString(),
              animal.weight, QString(), animal.session, QString()},
        sameFolder, animal.session, animal.secondTag, sameSession ? before : 0);
    // One step up as the count's range allows (with the error beep at its
    // end), as every counter of the workflows.
    Settings::adjustValue(S::CARCASS_MERIT_ANIMAL_COUNT, 1);
    QStringList &animals = animalsOfSessions()[animal.session];
    animals.removeAll(animal.id);
    animals << animal.id;
}

void SaveTarget::chooseSession(const QString &name)
{
    const bool sameSession = !name.isEmpty() && name == session();
    const bool sameFolder = name == Settings::value(S::PATIENT_DIRECTORY).toString();
    write({QString(), name, QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString(),
              QString(), name, QString()},
        sameFolder, name, QString(), sameSession ? Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt() : 0);
}

void SaveTarget::clear()
{
    write({}, false, QString(), QString(), 0);
}

void SaveTarget::endSession()
{
    if (!session().isEmpty())
        clear();
}

QString SaveTarget::session()
{
    return Settings::value(S::CARCASS_SCAN_SESSION).toString();
}

SaveTargetEvents *SaveTarget::events()
{
    static SaveTargetEvents sender;
    return &sender;
}

QStringList SaveTarget::exam()
{
    const QString key = Settings::value(S::PATIENT_KEY).toString();
    if (!key.isEmpty())
        return {QStringLiteral("patient"), key};
    const QString id = Settings::value(S::PATIENT_ID).toString();
    if (const QString name = session(); !name.isEmpty())
        return {QStringLiteral("session"), name, id};
    const QString name = Settings::value(S::PATIENT_NAME).toString();
    const QString owner = Settings::value(S::PATIENT_OWNER).toString();
    if (name.isEmpty() && id.isEmpty() && owner.isEmpty())
        return {};
    return {QStringLiteral("named"), name, id, owner};
}

QString SaveTarget::examName()
{
    const QString id = Settings::value(S::PATIENT_ID).toString();
    if (!Settings::value(S::PATIENT_KEY).toString().isEmpty() || session().isEmpty() || id.isEmpty())
        return Settings::value(S::PATIENT_NAME).toString();
    return id;
}

QStringList SaveTarget::sessionAnimals()
{
    const QString current = session();
    return current.isEmpty() ? QStringList() : animalsOfSessions().value(current);
}
