#include "platform/registry/RegistryValueText.h"

#include <cstdio>

#include "platform/registry/Registry.h"
#include "util/LittleEndian.h"
#include "util/Unicode.h"

namespace {

constexpr size_t HexLineWidth = 76;

String HexDigits(uint32_t Value, int Width)
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "%0*x", Width, Value);
    return Ascii(Buffer);
}

int HexValue(char16_t C)
{
    if (C >= u'0' && C <= u'9')
        return C - u'0';
    if (C >= u'a' && C <= u'f')
        return C - u'a' + 10;
    if (C >= u'A' && C <= u'F')
        return C - u'A' + 10;
    return -1;
}

std::optional<uint32_t> ParseHexNumber(std::u16string_view Text, size_t MaxDigits)
{
    // Callers pass at most 8 for MaxDigits, so Value cannot overflow its 32 bits.
    if (Text.empty() || Text.size() > MaxDigits)
        return std::nullopt;
    uint32_t Value = 0;
    for (const char16_t C : Text) {
        const int Digit = HexValue(C);
        if (Digit < 0)
            return std::nullopt;
        Value = Value * 16 + static_cast<uint32_t>(Digit);
    }
    return Value;
}

// Quoted names and strings: \\ and \" as regedit writes them; \n, \r, \t and \uXXXX for what it cannot.
String QuoteText(const String& Text)
{
    String Out = u"\"";
    for (size_t I = 0; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        if (C == u'\\' || C == u'"') {
            Out += u'\\';
            Out += C;
        } else if (C == u'\n') {
            Out += u"\\n";
        } else if (C == u'\r') {
            Out += u"\\r";
        } else if (C == u'\t') {
            Out += u"\\t";
        } else if (IsRegControl(C) || IsLoneSurrogate(Text, I)) {
            Out += u"\\u" + HexDigits(C, 4);
        } else {
            Out += C;
        }
    }
    return Out + u"\"";
}

// Reads a quoted text starting at Text[Pos] == '"'; Pos ends after the closing quote.
std::optional<String> UnquoteText(std::u16string_view Text, size_t& Pos)
{
    if (Pos >= Text.size() || Text[Pos] != u'"')
        return std::nullopt;
    String Out;
    for (size_t I = Pos + 1; I < Text.size(); ++I) {
        const char16_t C = Text[I];
        if (C == u'"') {
            // Pos moves only on success, so after nullopt it still marks the opening quote.
            Pos = I + 1;
            return Out;
        }
        if (C != u'\\') {
            Out += C;
            continue;
        }
        if (++I >= Text.size())
            return std::nullopt;
        // A backslash stays literal only before a character that forms no escape: C:\Games reads
        // as it stands, while the \n in C:\new becomes a line feed.
        switch (Text[I]) {
        case u'n':
            Out += u'\n';
            break;
        case u'r':
            Out += u'\r';
            break;
        case u't':
            Out += u'\t';
            break;
        case u'u': {
            const auto Code = I + 4 < Text.size() ? ParseHexNumber(Text.substr(I + 1, 4), 4) : std::nullopt;
            if (!Code)
                return std::nullopt;
            Out += static_cast<char16_t>(*Code);
            I += 4;
            break;
        }
        case u'\\':
        case u'"':
            Out += Text[I];
            break;
        default: // a lone backslash in a hand-edited file stays as it is
            Out += u'\\';
            Out += Text[I];
        }
    }
    return std::nullopt;
}

String HexBytes(String Line, const std::vector<uint8_t>& Data)
{
    // The name and form count towards the first line. After "A"=hex: (8 characters), 22 bytes with
    // their commas fit (8 + 66 = 74) and another would make 77; a continuation line starts with
    // two blanks and takes 24 (2 + 72 = 74).
    String Out;
    for (size_t I = 0; I < Data.size(); ++I) {
        String Item = HexDigits(Data[I], 2);
        if (I + 1 < Data.size())
            Item += u',';
        if (Line.size() + Item.size() > HexLineWidth) {
            Out += Line + u"\\\n";
            Line = u"  ";
        }
        Line += Item;
    }
    return Out + Line;
}

std::optional<std::vector<uint8_t>> ParseHexBytes(std::u16string_view Text)
{
    std::vector<uint8_t> Data;
    Text = Trim(Text);
    // An empty list is valid, as ValueLine writes one for data of size 0. Otherwise a comma needs
    // a byte on both sides, so "01,,02" and "01," fail.
    if (Text.empty())
        return Data;
    size_t Start = 0;
    while (true) {
        const size_t Comma = Text.find(u',', Start);
        const auto Item = Trim(Text.substr(Start, Comma == std::u16string_view::npos ? Text.npos : Comma - Start));
        const auto Byte = ParseHexNumber(Item, 2);
        if (!Byte)
            return std::nullopt;
        Data.push_back(static_cast<uint8_t>(*Byte));
        if (Comma == std::u16string_view::npos)
            return Data;
        Start = Comma + 1;
    }
}

// Text fit for the quoted form: no controls, no unpaired surrogates, no NUL but the terminator.
std::optional<String> PlainStringData(const TRegValue& Value)
{
    const auto& Data = Value.Data;
    if (Data.size() % 2 != 0 || Data.size() < 2 || Data[Data.size() - 1] != 0 || Data[Data.size() - 2] != 0)
        return std::nullopt;
    String Text = RegBytesToString(Data);
    if (!IsPlainRegText(Text))
        return std::nullopt;
    return Text;
}

} // namespace

String Ascii(std::string_view Text)
{
    return String(Text.begin(), Text.end());
}

std::u16string_view Trim(std::u16string_view Text)
{
    while (!Text.empty() && (Text.front() == u' ' || Text.front() == u'\t'))
        Text.remove_prefix(1);
    // CR is dropped here because SplitLines cuts at line feeds only and leaves it on lines that
    // end in CRLF.
    while (!Text.empty() && (Text.back() == u' ' || Text.back() == u'\t' || Text.back() == u'\r'))
        Text.remove_suffix(1);
    return Text;
}

String ValueLine(const TRegValue& Value)
{
    const String Line = (Value.Name.empty() ? String(u"@") : QuoteText(Value.Name)) + u'=';
    // A REG_DWORD of another size falls through to hex(4):, since the dword form reads back as
    // exactly four bytes. The bytes 2a 00 00 00 become dword:0000002a.
    if (Value.Type == REG_DWORD && Value.Data.size() == 4) {
        return Line + u"dword:" + HexDigits(LoadLittleEndian<uint32_t>(Value.Data.data()), 8);
    }
    if (Value.Type == REG_SZ)
        if (const auto Text = PlainStringData(Value))
            return Line + QuoteText(*Text);
    if (Value.Type == REG_BINARY)
        return HexBytes(Line + u"hex:", Value.Data);
    return HexBytes(Line + u"hex(" + HexDigits(Value.Type, 1) + u"):", Value.Data);
}

std::optional<TRegValue> ParseValueLine(std::u16string_view Line)
{
    String Name;
    size_t Pos = 0;
    if (Line.front() == u'@') {
        Pos = 1;
    } else {
        auto Quoted = UnquoteText(Line, Pos);
        if (!Quoted)
            return std::nullopt;
        Name = std::move(*Quoted);
    }
    auto Rest = Trim(Line.substr(Pos));
    if (Rest.empty() || Rest.front() != u'=')
        return std::nullopt;
    Rest = Trim(Rest.substr(1));
    if (!Rest.empty() && Rest.front() == u'"') {
        size_t End = 0;
        const auto Text = UnquoteText(Rest, End);
        if (!Text || !Trim(Rest.substr(End)).empty())
            return std::nullopt;
        return TRegValue{std::move(Name), REG_SZ, StringToRegBytes(*Text, true)};
    }
    if (Rest.starts_with(u"dword:")) {
        const auto Number = ParseHexNumber(Trim(Rest.substr(6)), 8);
        if (!Number)
            return std::nullopt;
        std::vector<uint8_t> Data;
        AppendLittleEndian(Data, *Number);
        return TRegValue{std::move(Name), REG_DWORD, std::move(Data)};
    }
    uint32_t Type = REG_BINARY;
    if (Rest.starts_with(u"hex(")) {
        const size_t Close = Rest.find(u')');
        const auto Number = Close == Rest.npos ? std::nullopt : ParseHexNumber(Rest.substr(4, Close - 4), 8);
        if (!Number)
            return std::nullopt;
        Type = *Number;
        Rest = Rest.substr(Close + 1);
    } else if (Rest.starts_with(u"hex")) {
        Rest = Rest.substr(3);
    } else {
        return std::nullopt;
    }
    if (Rest.empty() || Rest.front() != u':')
        return std::nullopt;
    auto Data = ParseHexBytes(Rest.substr(1));
    if (!Data)
        return std::nullopt;
    return TRegValue{std::move(Name), Type, std::move(*Data)};
}

// Whether the data after the name is a hex list, the only form that continues on further lines.
bool IsHexData(std::u16string_view Line)
{
    // Position 1 is right behind an @. Lines with another unquoted start take this way too, and
    // ParseValueLine refuses them afterwards.
    size_t Pos = 1;
    if (Line.front() == u'"') {
        Pos = 0;
        if (!UnquoteText(Line, Pos))
            return false;
    }
    auto Rest = Trim(Line.substr(Pos));
    if (Rest.empty() || Rest.front() != u'=')
        return false;
    return Trim(Rest.substr(1)).starts_with(u"hex");
}
