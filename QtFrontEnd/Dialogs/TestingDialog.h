#pragma once

#include "SmartDialog.h"

// Service switches, test patients, the image-chain test and updates of the
// installation's programs, scripts and FPGA bitstream from a stick.
class TestingDialog : public SmartDialog
{
    Q_OBJECT

public:
    TestingDialog();

    // The names of the test patients begin with this.
    static const QString &fakePrefix();

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void addFakePatients();
    void clearFakePatients();
    void deletePatientDatabase();
    void updateAll();
    void updateBinFromUsb();
    void updateLuaFromUsb();
    void updateFPGAFromUsb();
    void startSSH();
    void showIlcTestDialog();
};

// Copies the stick's folder subdir into the installation's folder of that
// name and reports how it went.
void updateFromUsb(const char *subdir);
