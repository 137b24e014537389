#pragma once

#include "AgingCircles.h"
#include "BaseWorkflow.h"
#include "SheepSessionFile.h"

#include <QMap>
#include <QStringList>

#include <array>

// Pregnancy scanning of a flock: one key per ewe (the number of foetuses,
// or U or * for an unclear result) counts it; Backspace takes the last count
// back, R starts from zero, the patient key opens the session dialog. The
// counts, the lambs expected and the ewes scanned show in the side panel and
// are rewritten to "Sheep.csv" in the session's save folder after every
// change. While on, and while SHEEP_AGING_INDICATORS is on, the control
// manager draws three aging circles (foetal trunk diameters at 63, 70 and 80
// days) into the image.
class SheepWorkflow : public BaseWorkflow
{
    Q_OBJECT

public:
    using CircleDef = AgingCircles::CircleDef;
    using AgingCircle = AgingCircles::AgingCircle;

    explicit SheepWorkflow(QObject *parent = nullptr);
    ~SheepWorkflow() override;

    // The eleven counter names, "Lambs" and "Total"; with hide, the names
    // hidden while zero are appended to it.
    static QStringList getCounterLabels(QStringList *hide);

    int counter(int index) const { return m_counters.at(index); }
    int total() const { return m_total; }
    int lambs() const { return m_lambs; }
    // The session file being written (a device path); null until the first
    // save in a session, which writes "Sheep.csv" in the save folder.
    QString sessionFile() const { return m_sessionFile; }
    QList<AgingCircle> circles() const { return m_circles; }

Q_SIGNALS:
    void updateCounter(int index, int count);
    void updateTotal(int total);
    void updateLambs(int lambs);

private Q_SLOTS:
    bool incrementCounter();
    bool revertLast();
    bool resetAll();
    bool setup();
    void setCounters(QMap<QString, int> counts, QString file);
    void startSession(bool save);
    void saveSession(bool beep);
    void saveSession();
    // ULTRASOUND_SCALE is a decimal number of nanometres per pixel.
    void changedUltrasoundScaling(QString value);
    void handleAgingIndicatorsChanged(QString value);
    // A session that ended takes its file with it: its counts are in the
    // file (Load brings them back), and the next count must not go on in
    // the flock's file while the files go elsewhere.
    void handleSessionChange(QString session);

protected:
    void activated() override;
    void deactivated() override;
    void addSideBarRows() override;
    void closeDialogs() override;

private:
    void updateAgingIndicators();
    void removeAgingIndicators();
    void sendCircle(const AgingCircle &circle, unsigned char level);

    std::array<int, SheepSessionFile::kCounterCount> m_counters{};
    int m_lastCounter = -1;
    int m_total = 0;
    int m_lambs = 0;
    QString m_sessionFile;
    bool m_active = false;
    int m_scale = 0;
    QList<AgingCircle> m_circles;
};
