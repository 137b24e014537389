#pragma once

#include "Drawing.h"

#include <QPointer>
#include <QString>

class AreaDrawing;
class DistanceDrawing;
class LabelMap;
class WaveDrawing;

// The calculation overlay of the image area: gathers the distances, areas
// and trace the user placed (and the areas stored with a reviewed image),
// computes the chosen calculation and shows a prompt for the next
// measurement or the result at the top left of the image; on models with the
// side panel the results go to the panel. Never selectable; at most one per
// pane.
class CalcDrawing : public Drawing
{
    Q_OBJECT

public:
    enum CalcMode {
        None = 0,
        LesionPercentage = 1,
        PercentChange = 2,
        PercentDifference = 3,
        LaAo = 4,
        Teichholz = 5,
        DopplerIndices = 6
    };

    CalcDrawing(QWidget *parent, QPoint start);

    // Modes 4 and 5 delete every distance first; then the collections are
    // refilled and the pane repainted.
    void setMode(CalcMode mode);
    CalcMode mode() const { return m_mode; }
    // Refills the collections from the host's drawings and the stored areas.
    void findDrawings();
    // Whether the caliper menu should begin the next distance at once
    // (Teichholz, with a pause after the three diastolic ones).
    bool needAnotherDistanceDrawing() const;
    // Back to no calculation; nothing else.
    void cancelCalcDrawing();

    // The text the overlay shows now (empty when nothing is shown).
    QString text() const;

    void subPaint(QPainter &painter) override;
    bool commitDrawing() override;
    bool selectable() const override { return false; }
    QCursor cursor() const override;
    QRect boundingRect() const override;

Q_SIGNALS:
    void laloTextChanged(QString text);
    void lesionTextChanged(QString text);
    void teichholzTextChanged(QString text);
    void percentDiffTextChanged(QString text);
    void percentChangedTextChanged(QString text);

public Q_SLOTS:
    // Repaints the pane inside boundingRect().
    void measurementChanged();

private:
    // What the overlay shows now, and the result the side panel is told of.
    struct Outcome;
    Outcome evaluate() const;
    void lesionOrDifference(Outcome &outcome) const;
    void percentChange(Outcome &outcome) const;
    void laAo(Outcome &outcome) const;
    void teichholz(Outcome &outcome) const;
    void dopplerIndices(Outcome &outcome) const;
    void report(const Outcome &outcome);
    void readStoredAreas(int location, const char *logPrefix);
    // The letter the Teichholz result is written under, held by no figure.
    void keepOwnLetter();

    CalcMode m_mode = None;
    // Guarded: a collected figure may be deleted before the next collection.
    QPointer<AreaDrawing> m_areas[4];
    QPointer<DistanceDrawing> m_distances[6];
    QPointer<WaveDrawing> m_trace;
    float m_storedAreas[2] = {-1, -1};
    LabelMap *m_letters = nullptr;
    // While setMode deletes the distances, their selections collect nothing.
    bool m_deletingDistances = false;
};
