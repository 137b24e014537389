#pragma once

#include "Cfg_Settings.h"
#include "Ctl_Msg.h"
#include "PatientQuery.h"
#include "Settings.h"

#include <QString>

#include <array>

// The settings that make up the current patient, in the order they are
// written: watchers of a later setting (the top bar, the save folder) may read
// the earlier ones, so choosing and clearing keep this one order.
inline constexpr std::array<Cfg_Settings::SettingId, 13> CurrentPatientSettings = {
    Cfg_Settings::PATIENT_KEY,
    Cfg_Settings::PATIENT_NAME,
    Cfg_Settings::PATIENT_SPECIES,
    Cfg_Settings::PATIENT_ID,
    Cfg_Settings::PATIENT_OWNER,
    Cfg_Settings::PATIENT_GENDER,
    Cfg_Settings::PATIENT_NEUTERED,
    Cfg_Settings::PATIENT_BIRTHDATE,
    Cfg_Settings::PATIENT_AGE,
    Cfg_Settings::PATIENT_WEIGHT,
    Cfg_Settings::PATIENT_RFID_TAG,
    Cfg_Settings::PATIENT_DIRECTORY,
    Cfg_Settings::LAST_LOAD_DIR,
};

// Makes record the current patient. The patient's folder under /Patients/ is
// named after the patient; the folder code makes the name safe for the file
// system. Choosing a patient clears the review browser's last folder, which
// belonged to the previous patient, unless the choice was made to point that
// browser at the new patient (keepLastLoadDir).
inline void writeCurrentPatient(const PatientQuery::Result &record, bool keepLastLoadDir)
{
    const std::array<QString, CurrentPatientSettings.size()> values = {
        record.idKey,
        record.name,
        record.species,
        record.id,
        record.owner,
        record.gender,
        record.neutered,
        record.birthdate,
        record.age,
        record.weight,
        record.rfidTag,
        record.name,
        QString(),
    };
    static_assert(CurrentPatientSettings.back() == Cfg_Settings::LAST_LOAD_DIR);
    const std::size_t count = keepLastLoadDir ? values.size() - 1 : values.size();
    for (std::size_t i = 0; i < count; ++i)
        Settings::setValue(CurrentPatientSettings[i], values[i], Ctl_MsgPayload::APPLY_NORMAL);
}
