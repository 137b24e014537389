#pragma once

#include "SmartDialog.h"

#include <QStringList>

class EnumField;

// The "Image/Video Options" dialog: the saved loop length and when a long
// recording is split, quick store, and the image, video and export formats.
// The split only applies to recordings of open length ("Start/Stop") and is
// not offered for MP4 clips: choosing MP4 stores the split as "off", and
// choosing another format again gives back the split the unit has on file.
class ImageVideoOptionsDialog : public SmartDialog
{
    Q_OBJECT

public:
    ImageVideoOptionsDialog();

    EnumField *splitField() const { return m_split; }
    // The split text seen last from the settings or the unit's file.
    QString lastSplit() const { return m_lastSplit; }

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // Enables the split row for open-length recordings only.
    void recLenChanged(QString length);
    // Forces the split off for MP4, else restores it from the unit's file.
    void formatSplitHidden(QString format);
    void splitChanged(QString split);

private:
    QStringList m_lengths;
    EnumField *m_split = nullptr;
    QString m_lastSplit;
};
