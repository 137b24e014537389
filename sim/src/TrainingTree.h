#pragma once

#include <QString>

namespace sim {

// The training clips under a device root ("/usr/local/veltrin/training"):
// "F1" with a real AVI clip "Kidney.avi" and "F2" with a real JPEG image
// "Liver.jpg", made by the control manager's own writers. An existing tree is
// left as it is. False, with the reason in error, when a file cannot be made
// (the clip needs ffmpeg).
bool installTrainingTree(const QString &root, QString *error = nullptr);

} // namespace sim
