#pragma once

#include "Qdm_Types.h"
#include "SmartDialog.h"

// The review browser of the stored files, for one screen location.
class LoadFileDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit LoadFileDialog(Qdm_ScreenLocation_t location);

    Qdm_ScreenLocation_t location() const { return m_location; }

private:
    Qdm_ScreenLocation_t m_location;
};
