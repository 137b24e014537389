#pragma once

#include "Qdm_Types.h"
#include "VideoPaneDrawing.h"

#include <QCursor>
#include <QWidget>

// The transparent image area over the ultrasound image.
class VideoPane : public QWidget
{
    Q_OBJECT

public:
    static VideoPane *Instance();

    // Which half holds the live image in the dual view (whole otherwise).
    Qdm_ScreenLocation_t focusLocation() const { return m_focusLocation; }

    // The pointer to show while it is active; set on the pane at once.
    void SetActiveCursor(const QCursor &cursor);
    // Blanks the pointer on the pane.
    void HideCursor();

    // The drawings over the image.
    VideoPaneDrawing drawing;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VideoPane();

    Qdm_ScreenLocation_t m_focusLocation = QDM_SCREEN_LOCATION_WHOLE;
    QCursor m_activeCursor;
};
