#pragma once

class MenuButtonHandler;

// The live image the freeze key froze, and what the shell shows over it. The
// key toggles FREEZE_BUTTON and the main window follows that setting: it
// freezes and opens the cine controls, or unfreezes and closes them. Whatever
// else unfreezes live scanning (the caliper key, the review key, a menu's own
// key, a workflow's save) hands the image back through released(), so that
// the menus shown match the live image and the key's next press freezes.
class FrozenImage
{
public:
    // Whether live scanning shows, and in the dual view has the focus: the
    // image the freeze key acts on (else a recalled clip, or nothing).
    static bool scanningInFocus();
    // Call after unfreezing, once the caller is off the handler stack. When
    // live scanning is in focus and no longer frozen: closes what closes with
    // the frozen image (the cine controls; the measurements too unless they
    // stay after freeze), then sets the freeze key's setting to "live".
    // opened: a handler the caller has just put on the stack for something
    // else (the review browser the review key opens as it unfreezes); it
    // stays, though it lies over what closes with everything above it.
    static void released(const MenuButtonHandler *opened = nullptr);
    // The same for a caller that has itself just asked the control manager
    // for live scanning where the focus is (a half of the dual view, or the
    // whole area): the unit reports where live scanning shows only after
    // such a request, so the place last reported may still be the old one,
    // and scanningInFocus() would wrongly leave the key at "frozen".
    static void releasedToLive(const MenuButtonHandler *opened = nullptr);
    // For a caller that has frozen or unfrozen live scanning without the
    // freeze key (the probe's button): with live scanning in focus, the
    // key's setting is made to say whether it is frozen, so that the key's
    // next press does the other.
    static void keyFollowsScanning();
    // The exam the image was frozen in ended (ExamEnd, once the exam's
    // handlers are gone): the picture and its annotations and measurements
    // were that exam's, so every drawing goes, the pointer with it, and where
    // live scanning shows it goes live with the freeze key's setting, so
    // that nothing of them is saved as the next patient's.
    static void examEnded();
};
