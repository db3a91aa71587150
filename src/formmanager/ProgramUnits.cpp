/*
 * Starts the language, user and form manager units in that order, skipping those already running,
 * and on destruction ends in reverse order only what the same object started.
 */
#include "formmanager/ProgramUnits.h"

#include "formmanager/FormManagerUnit.h"
#include "services/LanguageManager.h"
#include "services/UserManager.h"

namespace {

// Stands in for a global pointer test, by which the other two units are recognised as running.
bool UserUnitRunning = false;

} // namespace

TProgramUnits::TProgramUnits()
{
    if (GlobalResourceManager == nullptr) {
        InitializeLanguageUnit();
        FStartedLanguage = true;
    }
    if (!UserUnitRunning) {
        InitializeUserUnit();
        UserUnitRunning = true;
        FStartedUser = true;
    }
    if (GlobalLanguageManager == nullptr) {
        InitializeFormManagerUnit();
        FStartedFormManager = true;
    }
}

TProgramUnits::~TProgramUnits()
{
    if (FStartedFormManager)
        FinalizeFormManagerUnit();
    if (FStartedUser) {
        FinalizeUserUnit();
        UserUnitRunning = false;
    }
    if (FStartedLanguage)
        FinalizeLanguageUnit();
}
