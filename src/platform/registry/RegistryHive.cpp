#include "platform/registry/RegistryHive.h"

#include "util/LittleEndian.h"
#include "util/Unicode.h"
#include "util/Utils.h"

namespace {

// Calls Visit with each non-empty segment of Path, in order; stops early when Visit returns false.
template <typename TVisit> bool ForEachSegment(const String& Path, TVisit Visit)
{
    // An empty path, or one of backslashes only, has no segments and returns true without a Visit,
    // which is how FindKey and CreateKey come to return the root for it.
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

bool IsRegControl(char16_t C)
{
    return C < 0x20 || C == 0x7F;
}

bool IsPlainRegText(std::u16string_view Text)
{
    for (size_t I = 0; I < Text.size(); ++I)
        if (IsRegControl(Text[I]) || IsLoneSurrogate(Text, I))
            return false;
    return true;
}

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
        const auto Child = FindChild(Current, FoldCase(Segment));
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
        if (Segment.size() > MaxKeyNameLength || !IsPlainRegText(Segment))
            return false;
        String Folded = FoldCase(Segment);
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
    // The loop ends on Depth because the root is its own parent, and following Parent alone would
    // never end.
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
    const auto Found = Key.ValueIndex.find(FoldCase(Name));
    return Found == Key.ValueIndex.end() ? nullptr : &Key.Values[Found->second];
}

void THive::SetValue(TRegKey& Key, const String& Name, uint32_t Type, std::vector<uint8_t> Data)
{
    // emplace leaves an existing entry alone, so Place then holds the old position: writing PATH
    // over Path replaces type and data but keeps the name Path and its place in the list.
    const auto [Place, New] = Key.ValueIndex.emplace(FoldCase(Name), Key.Values.size());
    if (!New) {
        Key.Values[Place->second].Type = Type;
        Key.Values[Place->second].Data = std::move(Data);
        return;
    }
    Key.Values.push_back(TRegValue{Name, Type, std::move(Data)});
}

std::vector<uint8_t> StringToRegBytes(const String& Text, bool Terminate)
{
    std::vector<uint8_t> Data;
    Data.reserve(2 * Text.size() + 2);
    AppendUtf16LittleEndian(Data, Text);
    if (Terminate)
        Data.insert(Data.end(), {0, 0});
    return Data;
}

String RegBytesToString(const std::vector<uint8_t>& Data)
{
    String Text = LoadUtf16LittleEndian(Data.data(), Data.size() / 2);
    if (!Text.empty() && Text.back() == 0)
        Text.pop_back();
    return Text;
}
