#pragma once

#include <QList>
#include <QString>

// What the colour scale of the Doppler modes shows, without widgets: the
// control manager pushes its colour list and velocities as it likes, so any
// text and any integer must give colours and labels, never a crash.
namespace ColorScaleText {

// DOPPLER_COLOR_LIST: one colour per comma-separated part (empty parts kept),
// first at the top of the bar. A part is a hexadecimal RGB number; the
// colour is opaque, as 0xffRRGGBB, from its low 24 bits. A part that is not
// a hexadecimal number (empty, words, negative, wider than 32 bits) is
// black.
QList<quint32> colours(const QString &list);

// A CFM_SYMM or PWD_SYMM value (percent) as the share of the velocity range
// the baseline moves.
float baseline(int symmetry);

// A flow kept as a float cut back to an int. float(INT_MAX) lies just past
// the int range, so the cut saturates there instead of overflowing.
int flowAsInt(float flow);

// The labels at the ends of the bar, in cm/s, from FLOW_MAX and FLOW_MIN in
// tenths of a cm/s: a baseline moved up narrows the top and widens the
// bottom. The number is truncated towards zero, in single precision.
QString topLabel(float baseline, int flowMax);
QString bottomLabel(float baseline, int flowMin);

} // namespace ColorScaleText
