#pragma once

// Where an image is shown, what it shows, and how the image area is split.
// The log layer declares Qdm_ViewMode_t opaquely with the same underlying type.
enum Qdm_ScreenLocation_t : int {
    QDM_SCREEN_LOCATION_LEFT = 0,
    QDM_SCREEN_LOCATION_RIGHT = 1,
    QDM_SCREEN_LOCATION_WHOLE = 2,
};

enum Qdm_Source_t : int {
    QDM_SOURCE_LIVE = 0,
    QDM_SOURCE_FILE = 1,
};

enum Qdm_ViewMode_t : int {
    QDM_VIEW_MODE_SINGLE = 0,
    QDM_VIEW_MODE_DUAL = 1,
};

// The sound requested around a key press.
enum userAudioSounds : int {
    AUDIO_INVALID = 0,
    AUDIO_ERROR = 1,
    AUDIO_CONFIRM = 2,
    AUDIO_ALARM = 3,
    AUDIO_KEY_CLICK = 4,
};
