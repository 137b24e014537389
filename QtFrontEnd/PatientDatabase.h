#pragma once

#include <QString>

// The patient database: "/home/root/patients.sqlite" under the device root,
// table "patients", reached through the Qt SQL default connection. The
// command objects (PatientQuery, PatientSave, PatientInsert, PatientDelete)
// run their statements on that connection.
class PatientDatabase
{
public:
    // The single database, opened and tested on the first call.
    static PatientDatabase *Instance();

    // Drops the table and creates it empty: every patient row is lost.
    static void Recreate();

    // True when the table lacks the column (or the table itself is missing).
    // A file that cannot be read for another reason (locked, busy,
    // unreadable) is logged and answers false, so that its rows are kept.
    static bool columnMissing(const QString &column);

    // Closes the default connection and opens and tests the file again, as
    // the first Instance() call does. For tests that swap the file.
    static void reopen();

    // The text of WEIGHT_UNITS ("kg" or "lb"). Tests without a control
    // manager give their own source.
    static QString weightUnits();
    using WeightUnitsSource = QString (*)();
    static void setWeightUnitsSource(WeightUnitsSource source);

    // The file's device path, before the device root.
    static constexpr const char *DevicePath = "/home/root/patients.sqlite";

private:
    PatientDatabase();
    static void open();
};
