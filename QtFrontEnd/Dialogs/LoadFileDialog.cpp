#include "LoadFileDialog.h"

LoadFileDialog::LoadFileDialog(Qdm_ScreenLocation_t location)
    : SmartDialog(QStringLiteral("Review"), DialogField::OPAQUE, true, true), m_location(location)
{
}
