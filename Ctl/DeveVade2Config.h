#pragma once

#include "OemConfig.h"

// The model with the 1024 x 768 screen: two rows of six soft keys, the Lumo
// file bar under the image and the Lumo side panel.
class DeveVade2Config : public OemConfig
{
public:
    static const QString ModelID;

    DeveVade2Config();
    ~DeveVade2Config() override;

    QMap<Qt::Key, Qt::Key> getKeyTranslationMap() const override;
    bool hasLumoMenuBar() const override;
    bool hasLumoSideBar() const override;
    bool hasCV() const override;
    const char *const *getTextLogo() const override;
    Veltrin::KeyboardConfig getKeyboardConfig() const override;
    int getScreenResolution() const override;
};
