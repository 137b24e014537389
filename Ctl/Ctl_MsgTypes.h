/*
 * Numbers the kinds of control message and keeps their names available at run time. Q_GADGET gives
 * the class a static meta-object without making it a QObject, and Q_ENUM enters the enumeration
 * there, so a number can be turned back into its enumerator's text without a second table to
 * maintain. The numbers are what Ctl_Msg carries in its 32-bit type field.
 */
#pragma once

#include <QObject>

// The control-message kinds, as a meta-enum so that they can be named at run
// time. Whether a kind awaits an answer is Ctl_MsgAwaitsReply().
class Ctl_MsgTypes
{
    Q_GADGET

public:
    // The CTL_ and CFG_ kinds share one number range, and each value is written out because it
    // travels in the message. Changing an existing number makes two ends built from different
    // lists read the same message as different kinds.
    enum Ctl_MsgType {
        CTL_MSG_FIRST = 0,
        CTL_MSG_RECORD_START = 1,
        CTL_MSG_RECORD_STOP = 2,
        CTL_MSG_RECORD_STATUS = 3,
        CTL_MSG_VIEW_MODE_SET = 4,
        CTL_MSG_VIEW_SOURCE_SET = 5,
        CTL_MSG_RUN_LUA_SCRIPT = 6,
        CFG_MSG_SET = 7,
        CFG_MSG_GET = 8,
        CFG_MSG_GET_METADATA = 9,
        CFG_MSG_GET_LIMITS = 10,
        CFG_MSG_CLEAR_SETTING = 11,
        CTL_MSG_RESET_PROBE_SETTINGS = 12,
        CTL_MSG_RESET_USER_SETTINGS = 13,
        CTL_MSG_RESET_ALL_SETTINGS = 14,
        CTL_MSG_RESTART_LUA = 15,
        CFG_MSG_PUSH_NEW_LIMITS = 16,
        CFG_MSG_PUSH_NEW_VALUE = 17,
        CFG_MSG_SET_USER = 18,
        CFG_MSG_GET_USER = 19,
        CTL_MSG_UPDATE_SCREEN = 20,
        CTL_MSG_STEP_FRAME = 21,
        CTL_MSG_CINELOOP_PLAY = 22,
        CTL_MSG_CINELOOP_SAVE = 23,
        CTL_MSG_CINELOOP_START_SET = 24,
        CTL_MSG_CINELOOP_END_SET = 25,
        CTL_MSG_SCREENSHOT_TAKE = 26,
        CTL_MSG_SCREENSHOT_SAVE = 27,
        CTL_MSG_VIDEO_SAVE = 28,
        CTL_MSG_SAVE_COMPLETION_PERCENTAGE = 29,
        CTL_MSG_SET_SOURCE = 30,
        CTL_MSG_HAS_AUDIO_TAG = 31,
        CTL_MSG_HAS_PREVIEW_TAG = 32,
        CTL_MSG_UNLOAD_SOURCE_METADATA = 33,
        CTL_MSG_PLAY_AUDIO_TAG = 34,
        CTL_MSG_POWER_MONITOR = 35,
        CTL_MSG_START_AUDIO_RECORDING = 36,
        CTL_MSG_STOP_AUDIO_RECORDING = 37,
        CTL_MSG_START_AUDIO_PLAYBACK = 38,
        CTL_MSG_STOP_AUDIO_PLAYBACK = 39,
        CTL_MSG_AUDIO_USER_NOTIFICATION = 40,
        CTL_MSG_GET_PROBE_CONFIG = 41,
        CTL_MSG_SET_PROBE_CONFIG = 42,
        CTL_MSG_SET_FOCUS = 43,
        CTL_MSG_STREAMING_SET = 44,
        CTL_MSG_STREAMING_GET = 45,
        CTL_MSG_GET_LUA_TESTS = 46,
        CTL_MSG_RUN_LUA_TEST = 47,
        CTL_LCD_BACKLIGHT_SET = 48,
        CTL_MSG_SET_ZOOM = 49,
        CTL_MSG_SET_ROI = 50,
        CTL_MSG_TEST_CHAIN = 51,
        CTL_MSG_CHECK_PROBE_REGISTER = 52,
        CTL_MSG_REFRESH_CLINIC_NAME = 53,
        // 54 has no enumerator, so the count of kinds cannot be worked out from the highest
        // number.
        CTL_MSG_GET_FPGA_DNA = 55,
        CTL_MSG_EXTRACT_METADATA = 56,
        CTL_MSG_COMMUNICATION_SYNC = 57,
        CTL_MSG_REQUEST_FPGA_FULL_UPDATE = 58,
        CTL_MSG_SHUTDOWN = 59,
        CTL_MSG_GET_ILC_CHAINS = 61,
        CTL_MSG_GET_ILC_CHAIN_ARGS = 62,
        CTL_MSG_GET_ILC_COMPONENTS = 63,
        CTL_MSG_SET_FR_MON_COMP = 64,
        CTL_MSG_DSP_DRAW_CIRCLE = 65,
        // One above the highest message kind, 65. A kind appended at 66 has to push this value up
        // as well.
        CTL_MSG_LAST = 66,
    };
    // Has to follow the enumeration, since the macro refers to the type by name.
    Q_ENUM(Ctl_MsgType)

    // The enumerator's name of a kind, or nullptr for a value without one.
    static const char *typeName(int kind);
};
