#pragma once

// One accepted connection of the instance peer server; private to the platform layer.

#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/FileDescriptor.h"
#include "platform/instance/InstancePeer.h"

class QSocketNotifier;

// One connection, one request, one answer, on the same kind of socket the server listens on and the
// sender connects with. Reads never block and never take more than one request and a byte. Deletes
// itself when done, but never while a handler it called is still running (the copy-data handler runs
// nested event loops). A peer that has not sent its whole request, or not taken its answer, within a
// few seconds is dropped.
class TPeerConnection : public QObject
{
public:
    // Takes over Socket, a connected non-blocking socket whose peer runs as this user.
    TPeerConnection(TFileDescriptor Socket, std::shared_ptr<const TInstancePeerHandlers> Handlers, QObject* Parent);

    // Still waiting for its request: nothing of it is running, and dropping it loses no answer.
    bool Idle() const { return !FBusy && !FAnswered && !FFinished; }
    // Ends the connection unanswered, unless a handler it called is running.
    void Drop();

private:
    void ReadRequest();
    void Handle(std::string_view Payload);
    void Answer(const std::string& Payload);
    void SendAnswer();
    void Finish();
    template <typename THandler> void RunHandler(THandler&& Run)
    {
        FBusy = true;
        Run();
        FBusy = false;
    }

    TFileDescriptor FSocket; // declared before its notifiers, so that it outlives them
    std::unique_ptr<QSocketNotifier> FReadable;
    std::unique_ptr<QSocketNotifier> FWritable;
    std::shared_ptr<const TInstancePeerHandlers> FHandlers;
    std::string FRequest; // what came so far: at most one frame and one byte beyond it
    std::string FUnsent;  // the rest of the answer that the socket could not take yet
    QTimer FTimer;
    bool FBusy = false;
    bool FAnswered = false;
    bool FFinished = false;
};
