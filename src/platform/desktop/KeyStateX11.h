#pragma once

// Makes IsKeyDown read the desktop's own key state. On X11 it asks the X server for the physical
// keyboard (so Escape counts while the main thread is busy), but only while one of the
// program's windows is active, at most once every few milliseconds;
// elsewhere it answers from what an application-wide event filter saw last. Only VK_ESCAPE is known;
// every other key reads as up. Call once, on the main thread, after the QApplication exists; IsKeyDown
// must then be asked on the main thread only.
void InstallDesktopKeyState();
