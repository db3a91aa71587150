#pragma once

// The hand-off server as the tests drive it: a server with recording handlers, senders on threads of
// their own while the main thread serves, and raw frames as a foreign program would send them.

#include <QByteArray>
#include <QLocalSocket>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "ProcessUntil.h"
#include "TempDir.h"
#include "platform/instance/InstancePeer.h"

// Runs a blocking sender call on a thread of its own while the main thread serves the requests.
template <typename T> T Served(std::function<T()> Call)
{
    auto Result = std::async(std::launch::async, std::move(Call));
    EXPECT_TRUE(ProcessUntil([&] { return Result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return Result.get();
}

struct TReceived
{
    int CopyDataCalls = 0;
    uintptr_t Tag = 0;
    uint32_t Size = 0;
    std::string Bytes;
    int ShowCalls = 0;
    std::string ActivationToken;
};

struct TPeerFixture : testing::Test
{
    TTempDir Dir;
    std::filesystem::path Endpoint = Dir / "Kelbraxo.socket";
    TReceived Received;
    std::unique_ptr<TInstancePeerServer> Server;

    void Serve(std::function<void(const COPYDATASTRUCT&)> OnCopyData = {})
    {
        TInstancePeerHandlers Handlers;
        Handlers.OnTitle = [] { return String(u"Kelbraxo 1.0"); };
        Handlers.OnShow = [this](const std::string& Token) {
            ++Received.ShowCalls;
            Received.ActivationToken = Token;
        };
        Handlers.OnCopyData = [this, OnCopyData](const COPYDATASTRUCT& Data) {
            ++Received.CopyDataCalls;
            Received.Tag = Data.dwData;
            Received.Size = Data.cbData;
            Received.Bytes.assign(static_cast<const char*>(Data.lpData), Data.cbData);
            if (OnCopyData)
                OnCopyData(Data);
        };
        Server = std::make_unique<TInstancePeerServer>(std::move(Handlers));
        ASSERT_TRUE(Server->Listen(Endpoint));
    }

    // Sends raw bytes as a foreign program might and returns what came back before the server hung up.
    QByteArray SendRaw(const QByteArray& Bytes)
    {
        QLocalSocket Socket;
        Socket.connectToServer(QString::fromStdString(Endpoint.string()));
        EXPECT_TRUE(ProcessUntil([&] { return Socket.state() == QLocalSocket::ConnectedState; }));
        Socket.write(Bytes);
        QByteArray Answer;
        EXPECT_TRUE(ProcessUntil([&] {
            Answer += Socket.readAll();
            return Socket.state() == QLocalSocket::UnconnectedState;
        }));
        return Answer + Socket.readAll();
    }
};

// Written out byte by byte, so that the test fixes the wire's order whatever the machine's.
inline QByteArray Framed(const QByteArray& Payload, uint32_t Length)
{
    QByteArray Frame;
    for (int Shift = 0; Shift < 32; Shift += 8)
        Frame.append(static_cast<char>((Length >> Shift) & 0xFF));
    return Frame + Payload;
}

inline QByteArray Framed(const QByteArray& Payload)
{
    return Framed(Payload, static_cast<uint32_t>(Payload.size()));
}
