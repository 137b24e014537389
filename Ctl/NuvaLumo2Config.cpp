/*
 * Fills a configuration for one model on construction, passing its name and the shared PACS
 * defaults to the setters.
 */
#include "NuvaLumo2Config.h"

#include "NuvaPacsDefaults_p.h"

const QString NuvaLumo2Config::ModelID = QStringLiteral("NUVA-LUMO2");

NuvaLumo2Config::NuvaLumo2Config()
{
    setConfigName(ModelID);
    setClinicName(NuvaPacsDefaults::clinicName());
    setPacsConfig(NuvaPacsDefaults::host(), NuvaPacsDefaults::port(), NuvaPacsDefaults::callingAet(),
        NuvaPacsDefaults::calledAet());
}

NuvaLumo2Config::~NuvaLumo2Config() = default;
