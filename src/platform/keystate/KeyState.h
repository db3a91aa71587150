#pragma once

#include <functional>

constexpr int VK_ESCAPE = 27;

// True when the key is held down at the moment of the call (the asynchronous key state).
bool IsKeyDown(int VirtualKey);

// Where IsKeyDown reads the key state from. The desktop program installs the window system's source;
// tests install a simulated one. Without a source every key reads as up. Returns the previous source.
using TKeyStateSource = std::function<bool(int VirtualKey)>;
TKeyStateSource SetKeyStateSource(TKeyStateSource Source);

// The source IsKeyDown asks, for loops that ask after every step: taken once, it follows later changes.
const TKeyStateSource& CurrentKeyStateSource();
