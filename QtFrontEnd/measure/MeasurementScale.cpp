#include "MeasurementScale.h"

#include "Cfg_Settings.h"
#include "Ctl_MgrIf.h"
#include "Qdm_Types.h"

#include <QCoreApplication>
#include <QThread>
#include <QVariant>

#include <cmath>
#include <optional>

namespace {

constexpr int kLocations = 3;

// The scales asked during the current paint; only touched from the GUI
// thread, which is the only one painting.
struct PaintMemory {
    int scopes = 0;
    std::optional<float> scale[kLocations];
};
PaintMemory s_paint;

bool onGuiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The setting's value for the image at the location as a finite float; empty
// when the read fails or the text is no finite number.
std::optional<float> readScale(int location, Cfg_Settings::SettingId id)
{
    QVariant value;
    if (Ctl_MgrIf::Instance()->getMetadata(Qdm_ScreenLocation_t(location), id, value) != CPF_OK)
        return std::nullopt;
    bool ok = false;
    const float scale = value.toString().toFloat(&ok);
    if (!ok || !std::isfinite(scale))
        return std::nullopt;
    return scale;
}

float askScale(int location)
{
    // The halves of the dual view may carry a scale adjusted after the image
    // was taken; 1.0 and below mean "not adjusted".
    if (location == QDM_SCREEN_LOCATION_LEFT || location == QDM_SCREEN_LOCATION_RIGHT) {
        const std::optional<float> adjusted = readScale(location, Cfg_Settings::ULTRASOUND_ADJUSTED_SCALE);
        if (adjusted && *adjusted > 1.0f)
            return *adjusted;
    }
    return readScale(location, Cfg_Settings::ULTRASOUND_SCALE).value_or(0);
}

} // namespace

int MeasurementScale::locationOfSide(int side)
{
    return side == 0 || side == 1 ? side : 2;
}

float MeasurementScale::forSide(int side)
{
    return forLocation(locationOfSide(side));
}

float MeasurementScale::forLocation(int location)
{
    const bool remembered = s_paint.scopes > 0 && location >= 0 && location < kLocations && onGuiThread();
    if (!remembered)
        return askScale(location);
    std::optional<float> &scale = s_paint.scale[location];
    if (!scale)
        scale = askScale(location);
    return *scale;
}

MeasurementScale::PaintScope::PaintScope()
{
    Q_ASSERT(onGuiThread());
    ++s_paint.scopes;
}

MeasurementScale::PaintScope::~PaintScope()
{
    if (--s_paint.scopes == 0)
        s_paint = PaintMemory();
}
