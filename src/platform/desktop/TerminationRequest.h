#pragma once

#include <functional>

// Turns SIGTERM, SIGINT and SIGHUP (logout, shutdown, Ctrl-C in a terminal) into a call of OnRequest on
// the main thread from its event loop, so the program can end as if the user had closed it and keep its
// settings. Call once, after the QApplication exists.
void HandleTerminationRequests(std::function<void()> OnRequest);
