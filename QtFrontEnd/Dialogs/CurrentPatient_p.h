#pragma once

#include "Cfg_Settings.h"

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
