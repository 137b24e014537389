#pragma once

#include "Ctl_MsgLayouts.h"

#include <QString>

// A setting write the control manager received, as the tests' request logs
// show it: "NAME=value/format" ("SCAN_MODE=CD/0").
QString writeText(const Ctl_Args::SettingWrite &write);
