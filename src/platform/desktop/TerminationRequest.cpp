#include "platform/desktop/TerminationRequest.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/process/SignalInstall.h"

namespace {

int WakePipe[2] = {-1, -1};

void OnSignal(int)
{
    const char Byte = 1;
    (void)!write(WakePipe[1], &Byte, 1); // async-signal-safe; a full pipe already carries a request
}

} // namespace

void HandleTerminationRequests(std::function<void()> OnRequest)
{
    if (WakePipe[0] >= 0 || pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* Notifier = new QSocketNotifier(WakePipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(Notifier, &QSocketNotifier::activated, Notifier, [OnRequest = std::move(OnRequest)] {
        char Bytes[16];
        while (read(WakePipe[0], Bytes, sizeof Bytes) > 0) {
        }
        OnRequest();
    });
    // A signal ignored at start (nohup) stays ignored: the window goes on running.
    for (int Signal : {SIGTERM, SIGINT, SIGHUP})
        (void)InstallSignalHandler(Signal, OnSignal, SA_RESTART);
}
