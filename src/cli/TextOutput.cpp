#include "cli/TextOutput.h"

TTextWriter::TTextWriter(std::ostream& Out, const TTextDecoding& Decoding)
    : FOut(Out), FDecoder(Decoding, *this, TTextDecoder::lsReplaced)
{
}

bool TTextWriter::Add(std::span<const uint8_t> Piece)
{
    FDecoder.Add(Piece);
    return FOut.good();
}

bool TTextWriter::Finish()
{
    FDecoder.Finish();
    FOut.flush();
    return FOut.good();
}

void TTextWriter::Put(std::string_view Text)
{
    FOut.write(Text.data(), static_cast<std::streamsize>(Text.size()));
}
