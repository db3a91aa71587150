#pragma once

#include <cstdint>

class QWidget;

// The window placement record and its two calls, on Qt's top-level widgets.
// rcNormalPosition is the restored rectangle, right/bottom exclusive, width and height those of the
// window's contents. Its left/top are the window's position including its frame when the show command
// is a normal one, and the position of the contents when it is minimised or maximised (the frame such a
// window will have once restored is not known then).

struct POINT
{
    int32_t x = 0;
    int32_t y = 0;
};

struct RECT
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct WINDOWPLACEMENT
{
    uint32_t length = 0;
    uint32_t flags = 0;
    uint32_t showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44);

// Show commands and placement flags, with the values Windows gives them.
inline constexpr uint32_t SW_HIDE = 0;
inline constexpr uint32_t SW_SHOWNORMAL = 1;
inline constexpr uint32_t SW_NORMAL = 1;
inline constexpr uint32_t SW_SHOWMINIMIZED = 2;
inline constexpr uint32_t SW_SHOWMAXIMIZED = 3;
inline constexpr uint32_t SW_MAXIMIZE = 3;
inline constexpr uint32_t SW_SHOWNOACTIVATE = 4;
inline constexpr uint32_t SW_SHOW = 5;
inline constexpr uint32_t SW_MINIMIZE = 6;
inline constexpr uint32_t SW_SHOWMINNOACTIVE = 7;
inline constexpr uint32_t SW_SHOWNA = 8;
inline constexpr uint32_t SW_RESTORE = 9;

inline constexpr uint32_t WPF_SETMINPOSITION = 1;
inline constexpr uint32_t WPF_RESTORETOMAXIMIZED = 2;

// Fills the record from the window's state and restored geometry; false without a window.
bool GetWindowPlacement(QWidget* Window, WINDOWPLACEMENT& Placement);

// Gives the window the restored rectangle and the show state: minimised, maximised or normal. The
// rectangle is fitted into the available area of the screen that shows most of it (the primary one
// when none does), frame and title bar included, before the window takes it: the size shrinks, then
// the window moves inside. A bottom not below the top gives the smallest height the window allows; a
// right not beyond the left applies no rectangle. A hidden window takes the state when it is shown.
bool SetWindowPlacement(QWidget* Window, const WINDOWPLACEMENT& Placement);
