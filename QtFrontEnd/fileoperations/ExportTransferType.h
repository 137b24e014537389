#pragma once

namespace ExportTransfer {
// Where an export run sends the files.
enum TransferType { UsbTransfer = 0, PacsUpload = 1 };
} // namespace ExportTransfer
