#include "TrainingScreen.h"

TrainingScreen::TrainingScreen() = default;
