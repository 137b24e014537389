#pragma once

// sysfs GPIO pins ("/sys/class/gpio"). Every failure to open a pin's file is
// fatal (message, system error text, abort).
extern "C" {

// Exports the pin (already exported is fine), sets its direction ("in" or
// "out") and returns the descriptor of its value file opened with flags.
int gpio_pin_init(int pin, const char *direction, int flags);

void gpio_pin_deinit(int pin);

// Waits until the pin's value file reads the first character of level: at
// most 100 polls, 50 microseconds apart. Returns 1; a pin that does not get
// there is fatal.
int gpio_pin_timeout(int fd, const char *level);

// Writes edge ("none", "rising", "falling", "both") to the pin's edge file.
void gpio_pin_set_edge(int pin, const char *edge);
}
