#pragma once

// Starts the program's service units in their fixed order and ends them in reverse: the language
// unit (the resource manager and the library of the initial language), the user unit, then the form
// manager's unit (the global language and user managers). A unit that is already running when the
// object is made is left alone, by the constructor and the destructor, so only the first holder
// starts and ends them. Hold one before any form exists and drop it after the last form is gone.
class TProgramUnits
{
public:
    TProgramUnits();
    ~TProgramUnits();
    TProgramUnits(const TProgramUnits&) = delete;
    TProgramUnits& operator=(const TProgramUnits&) = delete;

private:
    bool FStartedLanguage = false;
    bool FStartedUser = false;
    bool FStartedFormManager = false;
};
