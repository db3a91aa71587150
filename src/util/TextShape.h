#pragma once

#include <string_view>

#include "util/SecretBytes.h"
#include "util/String.h"
#include "util/TextEncoding.h"

// How a text lies in its bytes, beyond its characters: what a note must keep when it is saved again, so
// that a text that was not changed is written back byte for byte.
struct TTextShape
{
    enum TLineEnd { leLf, leCrLf, leCr };

    TTextEncoding Encoding = teUtf8;
    bool ByteOrderMark = false; // UTF-8 with EF BB BF; UTF-16 always has one
    TLineEnd LineEnd = leLf;    // the text's first line end, used for all of them
    bool FinalLineEnd = true;   // the last line ends with a line end

    bool operator==(const TTextShape&) const = default;
};

// The shape of a whole text as it was decrypted.
TTextShape ShapeOf(std::string_view Bytes);

// Text (lines joined with LF, as a view shows them) in the bytes of Shape: each LF becomes the shape's
// line end, and one follows the last line when the shape has it. False, with Out untouched, when a
// character has no place in Windows-1252; the caller decides what then.
[[nodiscard]] bool EncodeText(std::u16string_view Text, const TTextShape& Shape, TSecretBytes& Out);

// The same for a text that comes in parts, each converted as it comes, so that no whole copy is needed.
class TTextEncoder
{
public:
    explicit TTextEncoder(const TTextShape& Shape);
    // The next part of the text (lines joined with LF); false when a character has no place in
    // Windows-1252.
    [[nodiscard]] bool Add(std::u16string_view Part);
    // The bytes of all parts, the last line end added where the shape has one.
    TSecretBytes Finish();
    // Room for a text of about Units UTF-16 units, so that a large one is not copied as it grows.
    void Expect(std::size_t Units);

private:
    void Put(const void* Data, std::size_t Size);
    void PutLine(std::u16string_view Line);
    void PutLineEnd();

    TTextShape FShape;
    TSecretBytes FBytes;
    bool FAny = false;
};
