#pragma once

class MainWindow;

// The main window as a widget test starts it, once the unit runs
// (FrontEndTest::start) and whatever the window finds at its start is in
// place: made, started (its services, the mount watch), given the model's
// screen, shown and active. Null, with a warning saying which, when it would
// not start or never became active.
MainWindow *startMainWindow();
