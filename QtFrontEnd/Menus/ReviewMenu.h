#pragma once

#include "SoftKey.h"
#include "SoftKeyBar.h"

#include <QPointer>
#include <QString>

class BMModeMenu;
class GenericDopplerMenu;

// The menu over a recalled image or clip: measuring and annotating it,
// moving or copying the file to a patient, and playing its voice memo.
// The mode overlays under it are hidden while it stands. Closing it, by any
// road, brings live scanning back, and with it the review browser hidden
// under it.
class ReviewMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    // noMeasuring: a clip, which takes no annotations or calipers; path: the
    // stored file shown (Move File and Copy File need it).
    ReviewMenu(bool noMeasuring, QString path);
    explicit ReviewMenu(bool noMeasuring);
    ~ReviewMenu() override;

    bool doNotDelete() const override { return true; }

    bool noMeasuring() const { return m_noMeasuring; }
    QString path() const { return m_path; }

public Q_SLOTS:
    void moveFile();
    void copyFile();

private:
    // Opens the patient chooser that moves or copies the shown file.
    void choosePatient(const QString &action);

    bool m_noMeasuring;
    QString m_path;
    QPointer<GenericDopplerMenu> m_doppler;
    QPointer<BMModeMenu> m_bmMode;
};

// Plays the shown file's voice memo over the whole image area.
class RKey_Memo : public SoftKey
{
    Q_OBJECT

public:
    RKey_Memo();

public Q_SLOTS:
    void clicked() override;
};
