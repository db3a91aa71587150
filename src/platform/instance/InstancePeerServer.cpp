#include "platform/instance/InstancePeer.h"

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <vector>

#include "platform/instance/InstanceLock.h"
#include "platform/instance/PeerWire.h"

namespace {

// A peer that has not completed its request by then is dropped, so that a stuck client holds nothing.
constexpr int RequestTimeoutMs = 10000;

// One connection, one request, one answer. Deletes itself when done, but never while a handler it
// called is still running (the copy-data handler runs nested event loops).
class TPeerConnection : public QObject
{
public:
    TPeerConnection(QLocalSocket* Socket, std::shared_ptr<const TInstancePeerHandlers> Handlers, QObject* Parent)
        : QObject(Parent), FSocket(Socket), FHandlers(std::move(Handlers))
    {
        FSocket->setParent(this);
        FSocket->setReadBufferSize(static_cast<qint64>(PeerWire::LengthSize + MaxPeerMessage));
        connect(FSocket, &QLocalSocket::readyRead, this, [this] { ReadRequest(); });
        connect(FSocket, &QLocalSocket::disconnected, this, [this] { Finish(); });
        FTimer.setSingleShot(true);
        connect(&FTimer, &QTimer::timeout, this, [this] { Drop(); });
        FTimer.start(RequestTimeoutMs);
        ReadRequest();
    }

private:
    void ReadRequest()
    {
        if (FBusy || FAnswered)
            return;
        FBuffer.append(FSocket->readAll());
        if (FBuffer.size() < static_cast<qsizetype>(PeerWire::LengthSize))
            return;
        const uint32_t Length = PeerWire::DecodeLength(FBuffer.constData());
        if (Length > MaxPeerMessage)
            return Drop();
        const qsizetype FrameSize = static_cast<qsizetype>(PeerWire::LengthSize + Length);
        if (FBuffer.size() < FrameSize)
            return;
        if (FBuffer.size() > FrameSize) // one request per connection; anything more is not ours
            return Drop();
        FTimer.stop();
        Handle(FBuffer.mid(static_cast<qsizetype>(PeerWire::LengthSize)));
    }

    void Handle(const QByteArray& Payload)
    {
        if (Payload.isEmpty())
            return Drop();
        const char Kind = Payload.front();
        if (Kind == PeerWire::RequestTitle && Payload.size() == 1 && FHandlers->OnTitle) {
            const String Title = FHandlers->OnTitle();
            const std::size_t Bytes = std::min(Title.size() * sizeof(char16_t), MaxPeerMessage);
            return Answer(std::string(reinterpret_cast<const char*>(Title.data()), Bytes & ~std::size_t{1}));
        }
        if (Kind == PeerWire::RequestShow && Payload.size() == 1) {
            if (FHandlers->OnShow)
                RunHandler([this] { FHandlers->OnShow(); });
            return Answer({});
        }
        if (Kind == PeerWire::RequestCopyData && Payload.size() >= static_cast<qsizetype>(1 + PeerWire::DataTagSize)) {
            uint64_t Tag = 0;
            for (std::size_t I = PeerWire::DataTagSize; I > 0; --I)
                Tag = (Tag << 8) | static_cast<unsigned char>(Payload[static_cast<qsizetype>(I)]);
            const auto Size = static_cast<std::size_t>(Payload.size()) - 1 - PeerWire::DataTagSize;
            // A copy of exactly the bytes received, aligned for UTF-16 reads; nothing lies beyond it.
            std::vector<char16_t> Data((Size + 1) / 2);
            if (Size > 0)
                std::memcpy(Data.data(), Payload.constData() + 1 + PeerWire::DataTagSize, Size);
            COPYDATASTRUCT Record;
            Record.dwData = static_cast<uintptr_t>(Tag);
            Record.cbData = static_cast<uint32_t>(Size);
            Record.lpData = Size > 0 ? Data.data() : nullptr;
            if (FHandlers->OnCopyData)
                RunHandler([this, &Record] { FHandlers->OnCopyData(Record); });
            return Answer({});
        }
        Drop();
    }

    template <typename THandler> void RunHandler(THandler&& Run)
    {
        FBusy = true;
        Run();
        FBusy = false;
    }

    void Answer(const std::string& Payload)
    {
        FAnswered = true;
        if (FSocket->state() != QLocalSocket::ConnectedState)
            return Finish();
        const std::string Frame = PeerWire::Frame(Payload);
        FSocket->write(Frame.data(), static_cast<qint64>(Frame.size()));
        FSocket->disconnectFromServer(); // sends what is pending first; Finish follows on disconnected
        if (FSocket->state() == QLocalSocket::UnconnectedState)
            Finish();
    }

    void Drop()
    {
        if (FBusy)
            return;
        FAnswered = true;
        FSocket->abort();
        Finish();
    }

    void Finish()
    {
        if (FBusy || FFinished)
            return;
        FFinished = true;
        deleteLater();
    }

    QLocalSocket* FSocket;
    std::shared_ptr<const TInstancePeerHandlers> FHandlers;
    QByteArray FBuffer;
    QTimer FTimer;
    bool FBusy = false;
    bool FAnswered = false;
    bool FFinished = false;
};

} // namespace

std::optional<std::filesystem::path> InstanceEndpoint(const std::string& Name)
{
    const auto Folder = UserRuntimeFolder();
    if (!Folder)
        return std::nullopt;
    return *Folder / (Name + ".socket");
}

TInstancePeerServer::TInstancePeerServer(TInstancePeerHandlers Handlers)
    : FHandlers(std::make_shared<const TInstancePeerHandlers>(std::move(Handlers)))
{
}

TInstancePeerServer::~TInstancePeerServer() = default;

bool TInstancePeerServer::Listen(const std::filesystem::path& Endpoint)
{
    FServer = std::make_unique<QLocalServer>();
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(FServer.get(), &QLocalServer::newConnection, FServer.get(), [this] { Accept(); });
    const QString Name = QString::fromStdString(Endpoint.string());
    QLocalServer::removeServer(Name);
    if (FServer->listen(Name))
        return true;
    FServer.reset();
    return false;
}

void TInstancePeerServer::Accept()
{
    while (QLocalSocket* Socket = FServer->nextPendingConnection()) {
        if (!PeerWire::PeerIsSameUser(static_cast<int>(Socket->socketDescriptor()))) {
            Socket->abort();
            Socket->deleteLater();
            continue;
        }
        new TPeerConnection(Socket, FHandlers, FServer.get());
    }
}
