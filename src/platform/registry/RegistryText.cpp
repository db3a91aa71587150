#include "platform/registry/RegistryText.h"

#include "platform/registry/RegistryValueText.h"
#include "util/ByteOrderMarks.h"
#include "util/LittleEndian.h"
#include "util/Unicode.h"
#include "util/Utils.h"

namespace {

constexpr std::u16string_view HeaderLine = u"Windows Registry Editor Version 5.00";

std::vector<std::u16string_view> SplitLines(std::u16string_view Text)
{
    // The views point into the caller's text, which must outlive them; ParseHive keeps the decoded
    // text in a local for this.
    std::vector<std::u16string_view> Lines;
    size_t Start = 0;
    while (Start <= Text.size()) {
        const size_t End = Text.find(u'\n', Start);
        if (End == Text.npos) {
            Lines.push_back(Text.substr(Start));
            break;
        }
        Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return Lines;
}

// The file's bytes as text: UTF-16 LE with its mark, or UTF-8 with or without one; nullopt when invalid.
std::optional<String> DecodeFile(std::string_view Bytes)
{
    if (Bytes.starts_with(Utf16LEMark)) {
        if (Bytes.size() % 2 != 0)
            return std::nullopt;
        return LoadUtf16LittleEndian(Bytes.data() + Utf16LEMark.size(), (Bytes.size() - Utf16LEMark.size()) / 2);
    }
    if (Bytes.starts_with(Utf8Mark))
        Bytes.remove_prefix(Utf8Mark.size());
    if (!IsValidUtf8(Bytes))
        return std::nullopt;
    return Utf8ToString(Bytes);
}

} // namespace

std::string SerializeHive(const THive& Hive, std::string_view RootName)
{
    String Text = String(HeaderLine) + u"\n";
    const String Root = Ascii(RootName);
    // With only A and A\B in the hive, both without values, the one section written is for A\B;
    // CreateKey brings A back on parsing.
    for (const auto& Key : Hive.Keys()) {
        // A key without values is written only where no key below it names it already.
        if (Key.Values.empty() && (Key.Depth == 0 || Key.Children > 0))
            continue;
        const String Path = Hive.KeyPath(Key);
        Text += u"\n[" + Root + (Path.empty() ? String() : u"\\" + Path) + u"]\n";
        for (const auto& Value : Key.Values)
            Text += ValueLine(Value) + u"\n";
    }
    return StringToUtf8(Text);
}

std::optional<THive> ParseHive(std::string_view Bytes, std::string_view RootName)
{
    const auto Text = DecodeFile(Bytes);
    if (!Text)
        return std::nullopt;
    THive Hive;
    const String Root = FoldCase(Ascii(RootName));
    const auto Lines = SplitLines(*Text);
    bool SeenHeader = false;
    TRegKey* Current = nullptr;
    for (size_t I = 0; I < Lines.size(); ++I) {
        const auto Line = Trim(Lines[I]);
        if (Line.empty() || Line.front() == u';')
            continue;
        if (!SeenHeader) {
            if (Line != HeaderLine)
                return std::nullopt;
            SeenHeader = true;
            continue;
        }
        if (Line.front() == u'[') {
            if (Line.back() != u']')
                return std::nullopt;
            const String Section(Line.substr(1, Line.size() - 2));
            const size_t Slash = Section.find(u'\\');
            if (FoldCase(Section.substr(0, Slash)) != Root)
                return std::nullopt;
            Current = Hive.CreateKey(Slash == String::npos ? String() : Section.substr(Slash + 1));
            if (!Current)
                return std::nullopt;
            continue;
        }
        if (!Current)
            return std::nullopt;
        String Joined(Line);
        const bool IsHex = IsHexData(Joined);
        while (IsHex && Joined.back() == u'\\' && I + 1 < Lines.size()) {
            Joined.pop_back();
            Joined += Trim(Lines[++I]);
        }
        auto Value = ParseValueLine(Joined);
        if (!Value)
            return std::nullopt;
        THive::SetValue(*Current, Value->Name, Value->Type, std::move(Value->Data));
    }
    return Hive;
}
