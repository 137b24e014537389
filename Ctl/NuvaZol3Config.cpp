/*
 * Starts as a complete ZOL3 configuration, then overwrites the model id, clinic name and PACS
 * values; device name and titles stay.
 */
#include "NuvaZol3Config.h"

#include "NuvaPacsDefaults_p.h"

const QString NuvaZol3Config::ModelID = QStringLiteral("NUVA-ZOL3");

NuvaZol3Config::NuvaZol3Config()
{
    setConfigName(ModelID);
    setClinicName(NuvaPacsDefaults::clinicName());
    setPacsConfig(NuvaPacsDefaults::host(), NuvaPacsDefaults::port(), NuvaPacsDefaults::callingAet(),
        NuvaPacsDefaults::calledAet());
}

NuvaZol3Config::~NuvaZol3Config() = default;
