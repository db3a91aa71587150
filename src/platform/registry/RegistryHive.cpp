#include "platform/registry/RegistryHive.h"

#include "platform/registry/Registry.h"
#include "platform/registry/RegistryText.h"

namespace {

// Calls Visit with each non-empty segment of Path, in order; stops early when Visit returns false.
template <typename TVisit> bool ForEachSegment(const String& Path, TVisit Visit)
{
    size_t Start = 0;
    while (Start < Path.size()) {
        size_t End = Path.find(u'\\', Start);
        if (End == String::npos)
            End = Path.size();
        if (End > Start && !Visit(Path.substr(Start, End - Start)))
            return false;
        Start = End + 1;
    }
    return true;
}

} // namespace

THive::THive()
{
    FKeys.push_back(TRegKey{});
}

String THive::NormalizePath(const String& Path)
{
    String Out;
    ForEachSegment(Path, [&](const String& Segment) {
        if (!Out.empty())
            Out += u'\\';
        Out += Segment;
        return true;
    });
    return Out;
}

String THive::Fold(const String& Text)
{
    String Out = Text;
    for (char16_t& C : Out) {
        if ((C >= u'a' && C <= u'z') || (C >= 0xE0 && C <= 0xFE && C != 0xF7))
            C = static_cast<char16_t>(C - 0x20);
        else if (C >= 0x430 && C <= 0x44F) // Cyrillic
            C = static_cast<char16_t>(C - 0x20);
        else if (C >= 0x3B1 && C <= 0x3C9 && C != 0x3C2) // Greek
            C = static_cast<char16_t>(C - 0x20);
    }
    return Out;
}

std::optional<size_t> THive::FindChild(size_t Parent, const String& Folded) const
{
    const auto Found = FIndex.find({Parent, Folded});
    if (Found == FIndex.end())
        return std::nullopt;
    return Found->second;
}

const TRegKey* THive::FindKey(const String& Path) const
{
    size_t Current = 0;
    const bool Found = ForEachSegment(Path, [&](const String& Segment) {
        const auto Child = FindChild(Current, Fold(Segment));
        if (Child)
            Current = *Child;
        return Child.has_value();
    });
    return Found ? &FKeys[Current] : nullptr;
}

TRegKey* THive::FindKey(const String& Path)
{
    return const_cast<TRegKey*>(static_cast<const THive*>(this)->FindKey(Path));
}

TRegKey* THive::CreateKey(const String& Path)
{
    size_t Current = 0;
    const bool Created = ForEachSegment(Path, [&](const String& Segment) {
        if (Segment.size() > MaxKeyNameLength || !IsValidSegment(Segment))
            return false;
        String Folded = Fold(Segment);
        if (const auto Child = FindChild(Current, Folded)) {
            Current = *Child;
            return true;
        }
        if (FKeys[Current].Depth >= MaxKeyDepth)
            return false;
        FKeys.push_back(TRegKey{Segment, Current, FKeys[Current].Depth + 1, 0, {}, {}});
        ++FKeys[Current].Children;
        FIndex.emplace(std::make_pair(Current, std::move(Folded)), FKeys.size() - 1);
        Current = FKeys.size() - 1;
        return true;
    });
    return Created ? &FKeys[Current] : nullptr;
}

String THive::KeyPath(const TRegKey& Key) const
{
    std::vector<const TRegKey*> Chain;
    for (const TRegKey* Step = &Key; Step->Depth > 0; Step = &FKeys[Step->Parent])
        Chain.push_back(Step);
    String Path;
    for (auto Step = Chain.rbegin(); Step != Chain.rend(); ++Step) {
        if (!Path.empty())
            Path += u'\\';
        Path += (*Step)->Name;
    }
    return Path;
}

const TRegValue* THive::FindValue(const TRegKey& Key, const String& Name)
{
    const auto Found = Key.ValueIndex.find(Fold(Name));
    return Found == Key.ValueIndex.end() ? nullptr : &Key.Values[Found->second];
}

void THive::SetValue(TRegKey& Key, const String& Name, uint32_t Type, std::vector<uint8_t> Data)
{
    const auto [Place, New] = Key.ValueIndex.emplace(Fold(Name), Key.Values.size());
    if (!New) {
        Key.Values[Place->second].Type = Type;
        Key.Values[Place->second].Data = std::move(Data);
        return;
    }
    Key.Values.push_back(TRegValue{Name, Type, std::move(Data)});
}

std::string THive::Serialize(std::string_view RootName) const
{
    String Text = String(HeaderLine) + u"\n";
    const String Root = Ascii(RootName);
    for (const auto& Key : FKeys) {
        // A key without values is written only where no key below it names it already.
        if (Key.Values.empty() && (Key.Depth == 0 || Key.Children > 0))
            continue;
        const String Path = KeyPath(Key);
        Text += u"\n[" + Root + (Path.empty() ? String() : u"\\" + Path) + u"]\n";
        for (const auto& Value : Key.Values)
            Text += ValueLine(Value) + u"\n";
    }
    return EncodeUtf8(Text);
}

std::optional<THive> THive::Parse(std::string_view Bytes, std::string_view RootName)
{
    const auto Text = DecodeFile(Bytes);
    if (!Text)
        return std::nullopt;
    THive Hive;
    const String Root = Fold(Ascii(RootName));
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
            if (Fold(Section.substr(0, Slash)) != Root)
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
        if (!ParseValueLine(Joined, *Current))
            return std::nullopt;
    }
    return Hive;
}

std::vector<uint8_t> StringToRegBytes(const String& Text, bool Terminate)
{
    std::vector<uint8_t> Data;
    Data.reserve(2 * Text.size() + 2);
    for (const char16_t C : Text) {
        Data.push_back(static_cast<uint8_t>(C & 0xFF));
        Data.push_back(static_cast<uint8_t>(C >> 8));
    }
    if (Terminate)
        Data.insert(Data.end(), {0, 0});
    return Data;
}

String RegBytesToString(const std::vector<uint8_t>& Data)
{
    String Text;
    for (size_t I = 0; I + 1 < Data.size(); I += 2)
        Text += static_cast<char16_t>(Data[I] | (Data[I + 1] << 8));
    if (!Text.empty() && Text.back() == 0)
        Text.pop_back();
    return Text;
}

std::string RegStringToUtf8(const String& Text)
{
    return EncodeUtf8(Text);
}
