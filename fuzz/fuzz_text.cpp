// Reads arbitrary bytes as a decrypted text: in pieces as the command line streams it, the output must
// be what the whole text in one piece gives, and the lines the line list takes must be that output.
// The first two bytes choose the piece size and how much of the text counts as intact.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "util/StringList.h"
#include "util/TextDecoder.h"
#include "util/Unicode.h"

namespace {

class TStringSink final : public TTextSink
{
public:
    void Put(std::string_view Text, bool LineEnds) override
    {
        Out.append(Text);
        if (LineEnds)
            Out += '\n';
    }
    std::string Out;
};

std::string Decoded(std::string_view Text, size_t PieceSize, const TTextDecoding& Decoding, TTextDecoder::TForm Form)
{
    TStringSink Sink;
    TTextDecoder Decoder(Decoding, Sink, Form);
    for (size_t At = 0; At < Text.size(); At += PieceSize)
        Decoder.Add(Text.substr(At, PieceSize));
    Decoder.Finish();
    return Sink.Out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 2)
        return 0;
    const size_t PieceSize = 1 + Data[0] % 17;
    const size_t Trusted = Data[1] % 4 == 0 ? 0 : Data[1];
    const std::string_view Text(reinterpret_cast<const char*>(Data) + 2, Size - 2);

    TTextEncodingScan Scan;
    const std::string_view Intact = Trusted > 0 ? Text.substr(0, Trusted) : Text;
    for (size_t At = 0; At < Intact.size(); At += PieceSize)
        Scan.Add(Intact.substr(At, PieceSize));
    const TTextDecoding Streamed = Scan.Result(Trusted > 0 && Trusted < Text.size());
    const TTextDecoding Whole = DetectTextEncoding(Text, Trusted);
    if (Streamed.Encoding != Whole.Encoding || Streamed.MarkSize != Whole.MarkSize)
        __builtin_trap();
    const std::string Output = Decoded(Text, PieceSize, Streamed, TTextDecoder::dfOutput);
    if (Output != Decoded(Text, Text.size() + 1, Whole, TTextDecoder::dfOutput))
        __builtin_trap();

    TSecretBytes Memory(Text.size());
    if (!Text.empty())
        std::memcpy(Memory.Data(), Text.data(), Text.size());
    TStringList Lines;
    Lines.TakeText(std::move(Memory), 0, Trusted);
    std::string Printed;
    for (int Index = 0; Index < Lines.Count(); ++Index) {
        const std::string_view Line = Lines.Utf8(Index);
        Printed += HasSurrogateForms(Line) ? StringToUtf8(Lines[Index]) : std::string(Line);
        Printed += '\n';
    }
    if (Printed != Output)
        __builtin_trap();
    return 0;
}
