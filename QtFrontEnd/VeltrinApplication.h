#pragma once

#include "Qdm_Types.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMap>

// The process's application object. Every key event passes through notify()
// first: the model's key translation is applied, and each key press ends with
// exactly one sound request to the control manager (the key click unless a
// handler asked for something else during the press). On-screen keyboard keys
// (VirtualKeyEvent) become a press and a release.
class VeltrinApplication : public QApplication
{
public:
    VeltrinApplication(int &argc, char **argv);
    ~VeltrinApplication() override;

    bool notify(QObject *receiver, QEvent *event) override;

    // Requests the sound for the key press being dispatched; once the error
    // beep is requested, later requests of the same press are ignored.
    static void setAudio(userAudioSounds sound);
    // Records the sound unconditionally.
    static void clearAudio(userAudioSounds sound);
    // Sends the recorded sound to the control manager (no answer awaited).
    static void playAudio();
    static userAudioSounds audio();

    // Only ASCII letters, digits, ".", "/" and "_" stay; others become "_".
    static QString sanitizeFilename(const QString &name);

private:
    bool notifyKey(QObject *receiver, QKeyEvent *event);
    bool notifyVirtualKey(QObject *receiver, QKeyEvent *event);

    QMap<Qt::Key, Qt::Key> m_keyMap;
    bool m_keyMapLoaded = false;
    // Key events being dispatched: Qt hands a key to the window first and
    // then, from inside that dispatch, to the window's focus widget; only the
    // outermost dispatch is the key press that gets a sound.
    int m_keyDepth = 0;
    static userAudioSounds s_sound;
};
