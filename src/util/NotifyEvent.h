#pragma once

#include <functional>

// Base of every object that an event names as its Sender; events that need the concrete type
// cast it (dynamic_cast<TThreadComp*>(Sender)).
class TObject
{
public:
    virtual ~TObject() = default;
};

// An event that is told who raised it. Empty means unassigned.
using TNotifyEvent = std::function<void(TObject* Sender)>;
