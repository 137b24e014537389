#pragma once

#include "Zol3Config.h"

// The partner edition of the ZOL3: its own model id, clinic name and PACS
// defaults; everything else is the ZOL3's.
class NuvaZol3Config : public Zol3Config
{
public:
    static const QString ModelID;

    NuvaZol3Config();
    ~NuvaZol3Config() override;
};
