#include "platform/instance/PeerConnection.h"

#include <QLocalSocket>
#include <cstring>
#include <vector>

#include "platform/instance/PeerWire.h"
#include "util/LittleEndian.h"

namespace {

// A real second start sends its request as soon as it is connected.
constexpr int RequestTimeoutMs = 5000;

} // namespace

TPeerConnection::TPeerConnection(int Descriptor, std::shared_ptr<const TInstancePeerHandlers> Handlers, QObject* Parent)
    : QObject(Parent), FSocket(new QLocalSocket(this)), FHandlers(std::move(Handlers))
{
    FSocket->setSocketDescriptor(Descriptor, QLocalSocket::ConnectedState);
    FSocket->setReadBufferSize(static_cast<qint64>(PeerWire::LengthSize + MaxPeerMessage));
    connect(FSocket, &QLocalSocket::readyRead, this, [this] { ReadRequest(); });
    connect(FSocket, &QLocalSocket::disconnected, this, [this] { Finish(); });
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { Drop(); });
    FTimer.start(RequestTimeoutMs);
    ReadRequest();
}

void TPeerConnection::ReadRequest()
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

void TPeerConnection::Handle(const QByteArray& Payload)
{
    if (Payload.isEmpty())
        return Drop();
    const char Kind = Payload.front();
    if (Kind == PeerWire::RequestTitle && Payload.size() == 1 && FHandlers->OnTitle) {
        const String Title = FHandlers->OnTitle();
        std::string Units;
        AppendUtf16LittleEndian(Units, std::u16string_view(Title).substr(0, MaxPeerMessage / 2));
        return Answer(Units);
    }
    if (Kind == PeerWire::RequestShow && Payload.size() == 1) {
        if (FHandlers->OnShow)
            RunHandler([this] { FHandlers->OnShow(std::string()); });
        return Answer({});
    }
    if (Kind == PeerWire::RequestActivate) {
        const std::string Token(Payload.constData() + 1, static_cast<std::size_t>(Payload.size()) - 1);
        if (!PeerWire::IsActivationToken(Token))
            return Drop();
        if (FHandlers->OnShow)
            RunHandler([this, &Token] { FHandlers->OnShow(Token); });
        return Answer({});
    }
    if (Kind == PeerWire::RequestCopyData && Payload.size() >= static_cast<qsizetype>(1 + PeerWire::DataTagSize)) {
        const auto Tag = LoadLittleEndian<uint64_t>(Payload.constData() + 1);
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

void TPeerConnection::Answer(const std::string& Payload)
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

void TPeerConnection::Drop()
{
    if (FBusy)
        return;
    FAnswered = true;
    FSocket->abort();
    Finish();
}

void TPeerConnection::Finish()
{
    if (FBusy || FFinished)
        return;
    FFinished = true;
    deleteLater();
}
