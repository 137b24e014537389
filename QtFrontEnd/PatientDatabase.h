#pragma once

// The patient database ("patients.sqlite" in the home folder).
class PatientDatabase
{
public:
    // The single database, opened on the first call.
    static PatientDatabase *Instance();

private:
    PatientDatabase() = default;
};
