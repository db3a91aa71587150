#pragma once

#include <memory>
#include <utility>

#include "platform/keystate/KeyState.h"

// Replaces the key-state source for its lifetime; only Escape is simulated, every other key reads as up.
// The previous source comes back on destruction.
class TSimulatedKeyState
{
public:
    TSimulatedKeyState()
        : FState(std::make_shared<TState>()), FPrevious(SetKeyStateSource([State = FState](int VirtualKey) {
              if (VirtualKey != VK_ESCAPE)
                  return false;
              ++State->Queries;
              return State->EscapeDown || (State->DownAfter >= 0 && State->Queries > State->DownAfter);
          }))
    {
    }
    ~TSimulatedKeyState() { SetKeyStateSource(std::move(FPrevious)); }
    TSimulatedKeyState(const TSimulatedKeyState&) = delete;
    TSimulatedKeyState& operator=(const TSimulatedKeyState&) = delete;

    void SetEscapeDown(bool Down) { FState->EscapeDown = Down; }
    // Escape reads as up for the next Queries questions and as down from then on.
    void PressEscapeAfter(int Queries)
    {
        FState->Queries = 0;
        FState->DownAfter = Queries;
    }
    int EscapeQueries() const { return FState->Queries; }

private:
    struct TState
    {
        bool EscapeDown = false;
        int DownAfter = -1;
        int Queries = 0;
    };
    std::shared_ptr<TState> FState;
    TKeyStateSource FPrevious;
};
