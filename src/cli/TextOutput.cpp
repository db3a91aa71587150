#include "cli/TextOutput.h"

#include "platform/memory/SecureWipe.h"

namespace {

// A stretch at least this long goes out as it is; shorter ones are gathered up to this much.
constexpr size_t DirectBytes = 16 * 1024;
constexpr size_t WaitingBytes = 64 * 1024;

} // namespace

TTextWriter::TTextWriter(std::ostream& Out, const TTextDecoding& Decoding)
    : FOut(Out), FDecoder(Decoding, *this, TTextDecoder::dfOutput)
{
    // Room made once, so that the gathered text never moves and leaves no copy behind.
    FWaiting.reserve(WaitingBytes + DirectBytes + 1);
}

TTextWriter::~TTextWriter()
{
    FWaiting.resize(FWaiting.capacity());
    WipeSecret(FWaiting);
}

bool TTextWriter::Add(std::span<const uint8_t> Piece)
{
    FDecoder.Add(Piece);
    Drain();
    return FOut.good();
}

bool TTextWriter::Finish()
{
    FDecoder.Finish();
    Drain();
    FOut.flush();
    return FOut.good();
}

void TTextWriter::Put(std::string_view Text, bool LineEnds)
{
    if (Text.size() >= DirectBytes) {
        Drain();
        FOut.write(Text.data(), static_cast<std::streamsize>(Text.size()));
    } else {
        FWaiting.append(Text);
    }
    if (LineEnds)
        FWaiting += '\n';
    if (FWaiting.size() >= WaitingBytes)
        Drain();
}

void TTextWriter::Drain()
{
    if (FWaiting.empty())
        return;
    // Wiped once, when the writer ends.
    FOut.write(FWaiting.data(), static_cast<std::streamsize>(FWaiting.size()));
    FWaiting.clear();
}
