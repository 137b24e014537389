#pragma once

namespace ExportTransfer {
// Where an export run sends the files.
enum TransferType { UsbTransfer = 0, PacsUpload = 1 };

// How an export run, or the check before it, ended. The numbers are the
// codes the run has always reported: its log lines and tests print them.
enum Status : int {
    Complete = 0,
    DicomDirFailed = 1,
    PacsConnectFailed = 2,
    PacsUploadFailed = 3,
    InvalidHost = 4,
    InvalidPort = 5,
    InvalidScuScp = 6,
    NoFilesSelected = 7,
    DicomConversionFailed = 8,
    UsbTransferFailed = 9,
    // The stick takes no writes: mounted read-only, or turned so by the
    // kernel after it met damage.
    UsbReadOnly = 10,
    // A file of the run lies on the stick the run writes to.
    SameUsbStick = 11,
    // A folder stands where the stick's names record goes: no export can
    // keep the patients apart there until it is moved.
    NamesRecordBlocked = 12,
};
} // namespace ExportTransfer
