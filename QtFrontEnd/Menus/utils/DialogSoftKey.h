#pragma once

#include "SoftKey.h"
#include "SoftKeyBar.h"
#include "VeltrinApplication.h"

#include <type_traits>

// A key that opens a new dialog T (a SmartDialog) from its menu on every
// press. A dialog that came out without fields is not opened: the key beeps.
template <class T>
class DialogSoftKey : public SoftKey
{
public:
    explicit DialogSoftKey(const QString &name) : SoftKey(name, SoftKey::DIALOG_KEY) { }

    // The dialog to open; a key that builds its dialog another way overrides
    // it (a dialog without a default constructor must be built that way).
    virtual T *createDialog()
    {
        if constexpr (std::is_default_constructible_v<T>)
            return new T;
        else
            return nullptr;
    }

    void clicked() override
    {
        T *dialog = createDialog();
        if (!dialog)
            return;
        if (dialog->fieldCount() == 0) {
            VeltrinApplication::setAudio(AUDIO_ERROR);
            dialog->deleteLater();
            return;
        }
        // Nobody else holds a refused dialog: it must not be left behind.
        if (!dialog->Install(getSoftKeyBar(), getIndex(), true))
            dialog->deleteLater();
    }
};
