#pragma once

#include "OemConfig.h"

// The maker's default model: 800 x 600 screen, one row of seven soft keys, a
// side keypad and the third display output.
class Zol3Config : public OemConfig
{
public:
    static const QString ModelID;

    Zol3Config();
    ~Zol3Config() override;

    QMap<Qt::Key, Qt::Key> getKeyTranslationMap() const override;
    bool hasLumoMenuBar() const override;
    bool hasLumoSideBar() const override;
    bool hasCV() const override;
    const char *const *getTextLogo() const override;
    Veltrin::KeyboardConfig getKeyboardConfig() const override;
    int getScreenResolution() const override;
};
