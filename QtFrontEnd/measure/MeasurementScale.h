#pragma once

// The pixel scale of the image at a screen location, in nanometres per pixel,
// as the control manager reports it for the image shown there. Each read is
// an awaited request; while a PaintScope lives (one paint of the image area)
// each location is asked once, so a pane full of labels costs one request per
// location, and the next paint reads afresh.
class MeasurementScale
{
public:
    // The screen location whose scale a drawing's side uses: 0 and 1 for the
    // halves of the dual view, 2 for everything else.
    static int locationOfSide(int side);
    // The adjusted scale for locations 0 and 1 when it is above 1.0, else
    // ULTRASOUND_SCALE; 0 when the read fails or gives no finite number.
    static float forSide(int side);
    static float forLocation(int location);

    class PaintScope
    {
    public:
        PaintScope();
        ~PaintScope();
        PaintScope(const PaintScope &) = delete;
        PaintScope &operator=(const PaintScope &) = delete;
    };
};
