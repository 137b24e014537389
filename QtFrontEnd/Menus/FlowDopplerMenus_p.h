#pragma once

class GenericDopplerMenu;

// What the colour-flow and the power Doppler menus share: they differ only in
// the settings they bind, a few slots and their mode key, all decided by the
// menu's Doppler type.
namespace FlowDopplerMenus {

// Switches the scanner to the menu's mode: the mode settings staged, then
// either PWD_UPDATE applied at once (update) or staged and applied by the
// colour box's region request.
void enterMode(GenericDopplerMenu &menu, bool update);
// The menu's keys for the model's soft-key rows. In the update state the mode
// key leads back to the plain state of the same mode, otherwise to the other
// mode.
void addKeys(GenericDopplerMenu &menu, bool update);

} // namespace FlowDopplerMenus
