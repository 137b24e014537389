#pragma once

#include "SmartDialog.h"

#include <QByteArray>

class ComboBoxField;
class EnumField;

// The "Display Options" dialog: the LCD brightness, the SD video output
// format on models with the external video output, the GUI style and the
// chroma sliders. The SD format is read by the system at boot: a new one is
// written into "/etc/sd_format.conf" and the unit restarts, after the user
// agreed to it.
class VideoOptionsDialog : public SmartDialog
{
    Q_OBJECT

public:
    VideoOptionsDialog();

    // The system file the SD output format is kept in, as the device names it.
    static const char *const kFormatFile;
    // What the file holds for a choice: "pal" for any PAL choice, else "ntsc".
    static QByteArray formatFileText(const QString &choice);

    // The SD-format row; null on models without the video output.
    EnumField *formatField() const { return m_format; }
    ComboBoxField *styleField() const { return m_style; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void styleChanged(QString style);
    // Repaints the dialog and gives the on-screen keyboard the current style.
    void redrawText();
    // Asks whether the unit may restart for the new SD format.
    void formatChanged(QString format);
    // Writes the chosen format into the system file and restarts the unit.
    // A file that cannot be written, or a restart that cannot be started,
    // is reported and the program goes on.
    void saveFormatAndRestart();

protected:
    // Ends this program once the restart is under way, the way the
    // power-off sequence ends it.
    virtual void endProcess();

private:
    EnumField *m_format = nullptr;
    ComboBoxField *m_style = nullptr;
};
