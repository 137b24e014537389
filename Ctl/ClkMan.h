#pragma once

// The front-end clock, set through the clock chip's sysfs attribute
// "/sys/si5332/frequency" (the frequency in MHz).
class ClkMan
{
public:
    enum ClockSel {
        AFE_CLK_80MHZ = 0,
        AFE_CLK_100MHZ = 1,
    };

    virtual ~ClkMan();

    // Sets the clock to 80 or 100 MHz unless it runs at that already.
    // Returns 0, -3 for any other frequency, -1 when the clock chip cannot
    // be opened.
    static int setAfeClock(int mhz);
    // AFE_CLK_100MHZ selects 100 MHz, anything else 80 MHz. Returns 0, or 5
    // when the frequency was refused.
    static int setAfeClock(ClockSel sel);
};
