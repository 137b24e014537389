/*
 * Holds the one shared instance, created on first call with both modes off.
 */
#include "KeyModes.h"

KeyModes &KeyModes::shared()
{
    static KeyModes modes;
    return modes;
}
