#pragma once

#include "DeveVade2Config.h"

// The partner edition of the DEVEVADE2: its own model id, clinic name and PACS
// defaults; everything else is the DEVEVADE2's.
class NuvaLumo2Config : public DeveVade2Config
{
public:
    static const QString ModelID;

    NuvaLumo2Config();
    ~NuvaLumo2Config() override;
};
