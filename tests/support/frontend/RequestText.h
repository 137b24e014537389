#pragma once

#include "Ctl_Msg.h"
#include "Ctl_MsgLayouts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A setting write the control manager received, as the tests' request logs
// show it: "NAME=value/format" ("SCAN_MODE=CD/0").
QString writeText(const Ctl_Args::SettingWrite &write);

// A request the control manager received, as the tests' request logs show
// it; empty for a kind the logs leave out:
// - a setting write: writeText ("SCANNING_FROZEN=2/0");
// - a view mode: "view <mode> full <0|1>";
// - a source shown: "show <location> <source>", and the file's path after
//   them when the request names one ("show 2 1 /home/.../clip.mp4");
// - the focus moved: "focus <location>";
// - the cine loop: "play <stop flag>", "save cine"; a clip saved: "save
//   clip"; a frame step: "step <frames>";
// - a colour box's region: "roi";
// - a stored file's metadata extract: "extract <kind letter> <path>".
QString requestText(const Ctl_Msg &request);

// The log of the requests received, in order: those of the kinds given, and
// of the setting writes (when CFG_MSG_SET is one of the kinds) those whose
// id logsSetting takes (every one without it).
QStringList requestLog(const QList<Ctl_Msg> &received, const QList<int> &kinds,
    const std::function<bool(int settingId)> &logsSetting = {});
