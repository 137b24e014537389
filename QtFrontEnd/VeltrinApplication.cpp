#include "VeltrinApplication.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "OemConfig.h"
#include "Settings.h"
#include "VirtualKeyEvent.h"

#include <QDebug>
#include <QKeySequence>
#include <QPixmapCache>
#include <QRegularExpression>

#include <exception>
#include <memory>

userAudioSounds VeltrinApplication::s_sound = AUDIO_INVALID;

namespace {
// Qt's pixmap cache holds every picture an icon or a style sheet draws, keyed
// by the picture it came from. Each radio button of a dialog's fields parses
// its own style sheet, so its indicator is a new picture, as is each status
// icon the bars set; none is asked for again once its widget is gone, yet
// each stays in the cache until the cache is full. At Qt's default bound
// (10 MB) that is a day of keys of steady growth; this bound holds what the
// screens on show draw again and again.
constexpr int kPixmapCacheKiB = 512;

QString debugText(const QEvent *event)
{
    QString text;
    QDebug(&text).nospace() << event;
    return text;
}
} // namespace

VeltrinApplication::VeltrinApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // The settings facade's error beeps (a value at its limit, a disabled
    // setting) join the sound of the key press that caused them.
    Settings::setAudioHook(&VeltrinApplication::setAudio);
    QPixmapCache::setCacheLimit(kPixmapCacheKiB);
}

VeltrinApplication::~VeltrinApplication()
{
    Settings::setAudioHook(nullptr);
}

void VeltrinApplication::setAudio(userAudioSounds sound)
{
    if (s_sound != AUDIO_ERROR)
        s_sound = sound;
}

void VeltrinApplication::clearAudio(userAudioSounds sound)
{
    s_sound = sound;
}

void VeltrinApplication::playAudio()
{
    Ctl_MgrIf::Instance()->audioUserNotification(s_sound);
}

userAudioSounds VeltrinApplication::audio()
{
    return s_sound;
}

QString VeltrinApplication::sanitizeFilename(const QString &name)
{
    static const QRegularExpression unsafe(QStringLiteral("[^a-zA-Z\\d\\./_]"));
    QString result = name;
    return result.replace(unsafe, QStringLiteral("_"));
}

bool VeltrinApplication::notify(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: return notifyKey(receiver, static_cast<QKeyEvent *>(event));
    case VirtualKeyEvent::Type: return notifyVirtualKey(receiver, static_cast<QKeyEvent *>(event));
    default: return QApplication::notify(receiver, event);
    }
}

bool VeltrinApplication::notifyKey(QObject *receiver, QKeyEvent *event)
{
    if (!m_keyMapLoaded) {
        m_keyMap = OemConfig::Instance()->getKeyTranslationMap();
        m_keyMapLoaded = true;
    }

    std::unique_ptr<QKeyEvent> substitute;
    const auto mapped = m_keyMap.constFind(static_cast<Qt::Key>(event->key()));
    if (mapped != m_keyMap.constEnd()) {
        const QString text = QKeySequence(*mapped).toString(QKeySequence::PortableText);
        substitute = std::make_unique<QKeyEvent>(
            event->type(), *mapped, event->modifiers(), text, event->isAutoRepeat(), event->count());
    }
    QKeyEvent *dispatched = substitute ? substitute.get() : event;

    const bool press = event->type() == QEvent::KeyPress && m_keyDepth == 0;
    struct Depth {
        int &depth;
        explicit Depth(int &d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_keyDepth);
    bool result = false;
    try {
        if (press)
            clearAudio(AUDIO_KEY_CLICK);
        result = QApplication::notify(receiver, dispatched);
        if (substitute)
            event->setAccepted(substitute->isAccepted());
    } catch (const std::exception &) {
        cpf_log("Exception received in notify!\n");
        return false;
    }
    if (!press)
        return result;

    try {
        // After the whole dispatch, so that every handler has had its say.
        if (s_sound != AUDIO_INVALID)
            playAudio();
        else
            cpf_trace(0, "TRACE: AUDIO_INVALID!\n");
    } catch (const std::exception &) {
        cpf_log("Exception received in notify!\n");
    }
    return result;
}

bool VeltrinApplication::notifyVirtualKey(QObject *receiver, QKeyEvent *event)
{
    try {
        QKeyEvent *press = static_cast<VirtualKeyEvent *>(event)->toKeyPressEvent();
        CPF_LOG(DEBUG, "VeltrinApplication") << "Send event " << debugText(press);
        if (!QApplication::notify(receiver, press))
            return false;
        QKeyEvent release(QEvent::KeyRelease, press->key(), press->modifiers(), QString(), false, 1);
        CPF_LOG(DEBUG, "VeltrinApplication") << "Send release event " << debugText(&release);
        QApplication::notify(receiver, &release);
        return true;
    } catch (const std::exception &) {
        cpf_log("Exception received in notify!\n");
        return false;
    }
}
