#pragma once

#include "SoftKeyBar.h"

#include <QString>

// One level of the training tree: it shows the level's clip or image in the
// whole image area (live scanning when it has none), and each sub-folder
// "F1", "F2", ... is a key, labelled after that folder's own clip, that opens
// the next level. Closing a level shows the level below again.
class TrainingScreen : public SoftKeyBar
{
    Q_OBJECT

public:
    // An empty folder is the training root; others are device paths.
    explicit TrainingScreen(const QString &folder = QString());
    ~TrainingScreen() override;

    // Whether the training tree holds at least one folder of clips; files
    // alone and links do not count.
    static bool hasTrainingData();

    // Shows this level's file, or live scanning when it has none.
    void LoadFile();

    QString folder() const { return m_folder; }
    QString shownFile() const { return m_file; }

    // Each level is a menu of its own on the stack, the one below kept, so
    // levels are told apart by their folders.
    QString className() const override;
    bool helpPage(QString &topic, QString &anchor) const override;

    // A training clip records only from a recalled source.
    bool blocksRecording(bool recalledVideo) const override { return !recalledVideo; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // Opens the level "F" + (index + 1) below this one.
    void load(int index);

private:
    QString m_folder;
    QString m_file;
};
