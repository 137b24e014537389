#pragma once

#include "Qdm_Types.h"
#include "VideoPaneDrawing.h"

#include <QWidget>

// The transparent image area over the ultrasound image.
class VideoPane : public QWidget
{
    Q_OBJECT

public:
    static VideoPane *Instance();

    // Which half holds the live image in the dual view (whole otherwise).
    Qdm_ScreenLocation_t focusLocation() const { return m_focusLocation; }

    // The drawings over the image.
    VideoPaneDrawing drawing;

private:
    VideoPane();

    Qdm_ScreenLocation_t m_focusLocation = QDM_SCREEN_LOCATION_WHOLE;
};
