#pragma once

// The step of a held key: how far each press of an auto-repeat run moves a
// value, growing the longer the key is held. The soft-key bar and the keypad
// window each keep one for the presses that reach them.
class HeldKey
{
public:
    // Counts a press (a press that is not auto-repeated starts a new run)
    // and returns its step.
    int press(bool autoRepeat);

    // The step of the n-th press of a run (1 for a fresh press, counted up to
    // 100): 1 up to the 9th, then one more every five presses, 10 from the
    // 50th on.
    static int step(int presses);

private:
    int m_presses = 1;
};
