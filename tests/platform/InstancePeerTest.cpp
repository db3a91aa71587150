#include "platform/instance/InstancePeer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "ProcessUntil.h"
#include "TempDir.h"

namespace {

using namespace std::chrono_literals;

// Runs a blocking sender call on a thread of its own while the main thread serves the requests.
template <typename T> T Served(std::function<T()> Call)
{
    auto Result = std::async(std::launch::async, std::move(Call));
    EXPECT_TRUE(ProcessUntil([&] { return Result.wait_for(0s) == std::future_status::ready; }));
    return Result.get();
}

struct TReceived
{
    int CopyDataCalls = 0;
    uintptr_t Tag = 0;
    uint32_t Size = 0;
    std::string Bytes;
    int ShowCalls = 0;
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
        Handlers.OnShow = [this] { ++Received.ShowCalls; };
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

QByteArray Framed(const QByteArray& Payload, uint32_t Length)
{
    QByteArray Frame;
    for (int Shift = 24; Shift >= 0; Shift -= 8)
        Frame.append(static_cast<char>((Length >> Shift) & 0xFF));
    return Frame + Payload;
}

QByteArray Framed(const QByteArray& Payload)
{
    return Framed(Payload, static_cast<uint32_t>(Payload.size()));
}

TEST_F(TPeerFixture, AnswersTitleAndShow)
{
    Serve();
    const auto Title = Served<std::optional<String>>([this] { return PeerRequestTitle(Endpoint); });
    ASSERT_TRUE(Title.has_value());
    EXPECT_EQ(*Title, u"Kelbraxo 1.0");

    EXPECT_TRUE(Served<bool>([this] { return PeerRequestShow(Endpoint); }));
    EXPECT_EQ(Received.ShowCalls, 1);
}

TEST_F(TPeerFixture, CopyDataArrivesByteForByte)
{
    Serve();
    struct TCase
    {
        const char* Name;
        std::string Bytes;
        uintptr_t Tag;
    };
    const TCase Cases[] = {
        {"path with its null", std::string("/\0h\0o\0m\0e\0\0\0", 12), 0},
        {"odd size", std::string("abc", 3), 7},
        {"nothing", std::string(), 0},
        {"largest record", std::string(MaxPeerMessage - 9, 'x'), 0},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Received = {};
        COPYDATASTRUCT Data;
        Data.dwData = Case.Tag;
        Data.cbData = static_cast<uint32_t>(Case.Bytes.size());
        Data.lpData = Case.Bytes.data();
        EXPECT_TRUE(Served<bool>([&] { return PeerSendCopyData(Endpoint, Data); }));
        EXPECT_EQ(Received.CopyDataCalls, 1);
        EXPECT_EQ(Received.Tag, Case.Tag);
        EXPECT_EQ(Received.Size, Case.Bytes.size());
        EXPECT_EQ(Received.Bytes, Case.Bytes);
    }
}

TEST_F(TPeerFixture, CopyDataIsAnsweredOnlyAfterTheHandlerHasReturned)
{
    std::atomic<bool> SenderReturned = false;
    bool SenderWaitedThroughoutHandler = true;
    // The handler runs its own event loop, as the password prompt does, and holds the sender meanwhile.
    Serve([&](const COPYDATASTRUCT&) {
        QEventLoop Nested;
        for (int Round = 0; Round < 20; ++Round) {
            Nested.processEvents(QEventLoop::AllEvents, 10);
            std::this_thread::sleep_for(10ms);
            SenderWaitedThroughoutHandler = SenderWaitedThroughoutHandler && !SenderReturned;
        }
    });
    const std::string Bytes(22, 'p');
    COPYDATASTRUCT Data;
    Data.cbData = static_cast<uint32_t>(Bytes.size());
    Data.lpData = Bytes.data();
    const bool Answered = Served<bool>([&] {
        const bool Result = PeerSendCopyData(Endpoint, Data);
        SenderReturned = true;
        return Result;
    });
    EXPECT_TRUE(Answered);
    EXPECT_EQ(Received.CopyDataCalls, 1);
    EXPECT_TRUE(SenderWaitedThroughoutHandler);
}

TEST_F(TPeerFixture, MalformedRequestsAreDroppedUnanswered)
{
    Serve();
    struct TCase
    {
        const char* Name;
        QByteArray Bytes;
    };
    const TCase Cases[] = {
        {"length beyond the limit", Framed(QByteArray(16, 'C'), MaxPeerMessage + 1)},
        {"huge length", Framed("C", 0xFFFFFFFFu)},
        {"empty request", Framed(QByteArray())},
        {"unknown request", Framed("X")},
        {"title with a tail", Framed("Tx")},
        {"copy data without its tag", Framed("C123")},
        {"two requests in one go", Framed("S") + Framed("S")},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        EXPECT_TRUE(SendRaw(Case.Bytes).isEmpty());
    }
    EXPECT_EQ(Received.CopyDataCalls, 0);
    EXPECT_EQ(Received.ShowCalls, 0);

    // A well-formed request still works afterwards.
    EXPECT_EQ(SendRaw(Framed("S")), Framed(QByteArray()));
    EXPECT_EQ(Received.ShowCalls, 1);
}

TEST_F(TPeerFixture, ListenReplacesALeftoverSocketFile)
{
    {
        QLocalServer Leftover;
        ASSERT_TRUE(Leftover.listen(QString::fromStdString(Endpoint.string())));
    }
    // The old server is gone, its file may remain; a new first instance must still be reachable.
    Dir.WriteFile("Kelbraxo.socket", "");
    Serve();
    EXPECT_TRUE(Served<bool>([this] { return PeerRequestShow(Endpoint); }));
}

TEST_F(TPeerFixture, SenderGivesUpWithoutARunningReceiver)
{
    EXPECT_FALSE(PeerRequestTitle(Endpoint).has_value());
    EXPECT_FALSE(PeerRequestShow(Endpoint));
    EXPECT_FALSE(PeerRequestTitle(std::filesystem::path("/") / std::string(200, 'x')).has_value());

    // A receiver that hangs up instead of answering ends the wait for the copy-data answer.
    QLocalServer Rude;
    ASSERT_TRUE(Rude.listen(QString::fromStdString(Endpoint.string())));
    QObject::connect(&Rude, &QLocalServer::newConnection, [&] {
        while (QLocalSocket* Socket = Rude.nextPendingConnection()) {
            Socket->abort();
            Socket->deleteLater();
        }
    });
    const std::string Bytes = "x";
    COPYDATASTRUCT Data;
    Data.cbData = 1;
    Data.lpData = Bytes.data();
    EXPECT_FALSE(Served<bool>([&] { return PeerSendCopyData(Endpoint, Data); }));
}

TEST(PeerSender, RefusesRecordsBeyondTheLimit)
{
    TTempDir Dir;
    const std::string Bytes(MaxPeerMessage, 'x');
    COPYDATASTRUCT Data;
    Data.cbData = static_cast<uint32_t>(Bytes.size());
    Data.lpData = Bytes.data();
    EXPECT_FALSE(PeerSendCopyData(Dir / "Kelbraxo.socket", Data));
}

} // namespace
