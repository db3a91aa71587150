#pragma once

// One accepted connection of the instance peer server; private to the platform layer.

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>

#include "platform/instance/InstancePeer.h"

class QLocalSocket;

// One connection, one request, one answer. Deletes itself when done, but never while a handler it
// called is still running (the copy-data handler runs nested event loops). A peer that has not sent
// its whole request within a few seconds is dropped.
class TPeerConnection : public QObject
{
public:
    // Takes over Descriptor, a connected socket whose peer runs as this user.
    TPeerConnection(int Descriptor, std::shared_ptr<const TInstancePeerHandlers> Handlers, QObject* Parent);

    // Still waiting for its request: nothing of it is running, and dropping it loses no answer.
    bool Idle() const { return !FBusy && !FAnswered && !FFinished; }
    // Ends the connection unanswered, unless a handler it called is running.
    void Drop();

private:
    void ReadRequest();
    void Handle(const QByteArray& Payload);
    void Answer(const std::string& Payload);
    void Finish();
    template <typename THandler> void RunHandler(THandler&& Run)
    {
        FBusy = true;
        Run();
        FBusy = false;
    }

    QLocalSocket* FSocket;
    std::shared_ptr<const TInstancePeerHandlers> FHandlers;
    QByteArray FBuffer;
    QTimer FTimer;
    bool FBusy = false;
    bool FAnswered = false;
    bool FFinished = false;
};
