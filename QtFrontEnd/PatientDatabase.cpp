#include "PatientDatabase.h"

PatientDatabase *PatientDatabase::Instance()
{
    static PatientDatabase database;
    return &database;
}
