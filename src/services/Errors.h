#pragma once

#include "util/NotifyEvent.h"
#include "util/String.h"

// An error object that records the outcome of the last operation as a number; 0 means no error.
class TError : public TObject
{
public:
    int Number() const { return FNumber; }
    void SetNumber(int Value) { FNumber = Value; }

    // Sets the code from an outcome.
    virtual void MakeError(bool IsErr, int ErrCode) = 0;
    // The text of a code.
    virtual String ErrorInfo(int ErrCode) = 0;
    // The text of the current code.
    virtual String LastErrorInfo() = 0;

private:
    int FNumber = 0;
};
