#include "platform/instance/PeerConnection.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <vector>

#include "platform/instance/PeerWire.h"
#include "util/LittleEndian.h"

namespace {

// A real second start sends its request as soon as it is connected, and reads its answer at once.
constexpr int RequestTimeoutMs = 5000;

} // namespace

TPeerConnection::TPeerConnection(TFileDescriptor Socket, std::shared_ptr<const TInstancePeerHandlers> Handlers,
                                 QObject* Parent)
    : QObject(Parent), FSocket(std::move(Socket)),
      FReadable(std::make_unique<QSocketNotifier>(FSocket.Get(), QSocketNotifier::Read)), FHandlers(std::move(Handlers))
{
    connect(FReadable.get(), &QSocketNotifier::activated, this, [this] { ReadRequest(); });
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, [this] { Drop(); });
    FTimer.start(RequestTimeoutMs);
    ReadRequest();
}

void TPeerConnection::ReadRequest()
{
    while (!FBusy && !FAnswered && !FFinished) {
        // Up to the end of the length, then up to one byte past the frame: that byte is a second request.
        // (The length was checked against the limit when it came in.)
        std::size_t Limit = PeerWire::LengthSize;
        if (FRequest.size() >= PeerWire::LengthSize)
            Limit += std::min<std::size_t>(PeerWire::DecodeLength(FRequest.data()), MaxPeerMessage) + 1;
        const std::size_t At = FRequest.size();
        FRequest.resize(Limit);
        const ssize_t Got =
            RetryOnInterrupt([&] { return ::recv(FSocket.Get(), FRequest.data() + At, Limit - At, 0); });
        FRequest.resize(At + static_cast<std::size_t>(Got > 0 ? Got : 0));
        if (Got == 0)
            return Finish(); // the peer went away without a whole request
        if (Got < 0) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Drop();
            return; // the rest comes with the next notice
        }
        if (FRequest.size() < PeerWire::LengthSize)
            continue;
        const uint32_t Length = PeerWire::DecodeLength(FRequest.data());
        if (Length > MaxPeerMessage)
            return Drop();
        const std::size_t FrameSize = PeerWire::LengthSize + Length;
        if (FRequest.size() > FrameSize) // one request per connection; anything more is not ours
            return Drop();
        if (FRequest.size() == FrameSize) {
            FTimer.stop();
            // Nothing more is read: what the peer sends or closes now waits until the answer.
            FReadable->setEnabled(false);
            return Handle(std::string_view(FRequest).substr(PeerWire::LengthSize));
        }
    }
}

void TPeerConnection::Handle(std::string_view Payload)
{
    if (Payload.empty())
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
        const std::string Token(Payload.substr(1));
        if (!PeerWire::IsActivationToken(Token))
            return Drop();
        if (FHandlers->OnShow)
            RunHandler([this, &Token] { FHandlers->OnShow(Token); });
        return Answer({});
    }
    if (Kind == PeerWire::RequestCopyData && Payload.size() >= 1 + PeerWire::DataTagSize) {
        const auto Tag = LoadLittleEndian<uint64_t>(Payload.data() + 1);
        const auto Size = Payload.size() - 1 - PeerWire::DataTagSize;
        // A copy of exactly the bytes received, aligned for UTF-16 reads; nothing lies beyond it.
        std::vector<char16_t> Data((Size + 1) / 2);
        if (Size > 0)
            std::memcpy(Data.data(), Payload.data() + 1 + PeerWire::DataTagSize, Size);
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
    FUnsent = PeerWire::Frame(Payload);
    SendAnswer();
}

// Sends what the socket takes now, and the rest when it has room; the connection ends once all is sent
// (what the peer has not read yet still reaches it), or when the peer has gone.
void TPeerConnection::SendAnswer()
{
    while (!FUnsent.empty()) {
        const ssize_t Sent =
            RetryOnInterrupt([&] { return ::send(FSocket.Get(), FUnsent.data(), FUnsent.size(), MSG_NOSIGNAL); });
        if (Sent > 0) {
            FUnsent.erase(0, static_cast<std::size_t>(Sent));
            continue;
        }
        if (Sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!FWritable) {
                FWritable = std::make_unique<QSocketNotifier>(FSocket.Get(), QSocketNotifier::Write);
                connect(FWritable.get(), &QSocketNotifier::activated, this, [this] { SendAnswer(); });
                FTimer.start(RequestTimeoutMs);
            }
            return;
        }
        break;
    }
    Finish();
}

void TPeerConnection::Drop()
{
    if (FBusy)
        return;
    FAnswered = true;
    Finish();
}

void TPeerConnection::Finish()
{
    if (FBusy || FFinished)
        return;
    FFinished = true;
    FTimer.stop();
    FReadable.reset();
    FWritable.reset();
    (void)FSocket.Close();
    deleteLater();
}
