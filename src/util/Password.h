#pragma once

#include <string_view>
#include <type_traits>

#include "util/String.h"

// A password in memory: its UTF-16 text, wiped on destruction, on assignment and on move, and never left
// behind when it grows. It reads as the engine's const String&. Its room is always on the heap, never in
// the string's own small buffer, so that moving it only moves a pointer and copies nothing onto a stack.
class TPassword
{
public:
    TPassword();
    // From any UTF-16 text: a String, a view, a literal.
    template <typename TText>
    requires std::is_convertible_v<const TText&, std::u16string_view> TPassword(const TText& Text) : TPassword()
    {
        Assign(Text);
    }
    TPassword(const TPassword& Other);
    TPassword(TPassword&& Other) noexcept;
    TPassword& operator=(const TPassword& Other);
    TPassword& operator=(TPassword&& Other) noexcept;
    ~TPassword();

    const String& Text() const { return FText; }
    operator const String&() const { return FText; }
    // Named as on the String it stands in for.
    bool empty() const { return FText.empty(); }
    // Wipes the text; the room stays for the next one.
    void clear();
    // Takes Typed over and wipes it where it was, for a text that came as a plain string.
    void Take(String& Typed);

    friend bool operator==(const TPassword& Left, const TPassword& Right) { return Left.FText == Right.FText; }

private:
    void Assign(std::u16string_view Text);

    String FText;
};
