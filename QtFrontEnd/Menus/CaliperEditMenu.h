#pragma once

#include "SoftKeyBar.h"

class VideoPaneDrawing;

// Edits the measurements of the image: Left and Right walk the selection
// through them, the keys change the selected one's font or delete it, or
// delete them all. While a calculation overlay stands, single deletions are
// not offered: the calculation would lose a measurement it collected.
class CaliperEditMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    CaliperEditMenu();
    ~CaliperEditMenu() override;

    bool helpPage(QString &topic, QString &anchor) const override;

public Q_SLOTS:
    void clearSelectedDrawing();
    void increaseFontSize();
    void decreaseFontSize();
    void clearAllDrawings();
    bool keyPress(int key, int step) override;

private:
    VideoPaneDrawing &m_host;
};
