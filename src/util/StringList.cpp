// Lines, their buffer and editing; loading text is in StringListLoad.cpp.
#include "util/StringList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/memory/MemoryPages.h"
#include "platform/memory/SecureWipe.h"
#include "util/Unicode.h"
#include "util/Utils.h"

// The ends are offsets into the text, so they stay valid only because the whole text is copied
// with them; FReleased comes along so that released lines still read as empty.
TStringList::TStringList(const TStringList& Other)
    : FEnds(Other.FEnds), FWraps(Other.FWraps), FObjects(Other.FObjects), FReleased(Other.FReleased)
{
    AppendText(Other.View());
}

TStringList& TStringList::operator=(const TStringList& Other)
{
    // The copy is complete before anything here changes, so a failed allocation leaves this list
    // as it was.
    if (this != &Other)
        *this = TStringList(Other);
    return *this;
}

TStringList::TStringList(TStringList&& Other) noexcept
    : FText(std::move(Other.FText)), FEnds(std::move(Other.FEnds)), FWraps(std::move(Other.FWraps)),
      FObjects(std::move(Other.FObjects)), FReleased(std::exchange(Other.FReleased, 0))
{
}

TStringList& TStringList::operator=(TStringList&& Other) noexcept
{
    if (this == &Other)
        return *this;
    FText = std::move(Other.FText);
    FEnds = std::move(Other.FEnds);
    FWraps = std::move(Other.FWraps);
    FObjects = std::move(Other.FObjects);
    FReleased = std::exchange(Other.FReleased, 0);
    Other.Clear();
    return *this;
}

String TStringList::operator[](int Index) const
{
    const std::string_view Bytes = Utf8(Index);
    // The byte count is room enough: three bytes give one UTF-16 unit and four give two. The
    // string is then cut to the units written.
    String Line(Bytes.size(), u'\0');
    Line.resize(Wtf8ToUtf16(Bytes, Line.data()));
    return Line;
}

std::string_view TStringList::Utf8(int Index) const
{
    CheckIndex(Index);
    // The bytes of a released line are wiped and its stored end may be gone too, so neither may be
    // read.
    if (Index < FReleased)
        return {};
    const uint64_t Start = StartOf(Index);
    return View().substr(Start, EndOf(Index) - Start);
}

void TStringList::Put(int Index, const String& Text)
{
    CheckIndex(Index);
    std::string Bytes;
    AppendUtf16AsWtf8(Bytes, Text);
    Splice(Index, 1, Bytes, true);
}

void* TStringList::Objects(int Index) const
{
    CheckIndex(Index);
    return FObjects.empty() ? nullptr : FObjects[Index];
}

void TStringList::PutObject(int Index, void* Object)
{
    CheckIndex(Index);
    if (FObjects.empty() && Object == nullptr)
        return;
    // The vector stays empty until a first non-null object comes; from then on it has one slot per
    // line, the new ones null.
    FObjects.resize(FEnds.size());
    FObjects[Index] = Object;
}

int TStringList::Add(const String& Text, void* Object)
{
    std::string Bytes;
    AppendUtf16AsWtf8(Bytes, Text);
    AppendText(Bytes);
    EndLine();
    if (!FObjects.empty() || Object != nullptr) {
        FObjects.resize(FEnds.size());
        FObjects.back() = Object;
    }
    return Count() - 1;
}

void TStringList::Insert(int Index, const String& Text, void* Object)
{
    if (Index < 0 || Index > Count())
        throw std::out_of_range("list index out of bounds");
    std::string Bytes;
    AppendUtf16AsWtf8(Bytes, Text);
    Splice(Index, 0, Bytes, true);
    if (!FObjects.empty() || Object != nullptr) {
        // Splice has already added the new line's end, so one less is the old count: going from 3
        // lines to 4, the vector is brought to 3 slots and the insertion makes the fourth.
        FObjects.resize(FEnds.size() - 1);
        FObjects.insert(FObjects.begin() + Index, Object);
    }
}

void TStringList::Delete(int Index)
{
    CheckIndex(Index);
    Splice(Index, 1, {}, false);
    if (!FObjects.empty())
        FObjects.erase(FObjects.begin() + Index);
}

void TStringList::Clear()
{
    FText.Clear();
    FReleased = 0;
    FEnds.clear();
    FWraps.clear();
    FObjects.clear();
}

// Decodes and folds line by line, so the cost grows with the text before the match. Released lines
// read as empty and match an empty Text.
int TStringList::IndexOf(const String& Text) const
{
    for (int Index = 0; Index < Count(); ++Index) {
        if (SameTextIgnoringCase((*this)[Index], Text))
            return Index;
    }
    return -1;
}

String TStringList::Text() const
{
    String Joined;
    for (int Index = 0; Index < Count(); ++Index) {
        if (Index > 0)
            Joined += u'\n';
        Joined += (*this)[Index];
    }
    return Joined;
}

void TStringList::ReserveText(size_t Capacity)
{
    FText.Reserve(Capacity);
}

void TStringList::AppendText(std::string_view Bytes)
{
    const size_t Size = FText.Size();
    // Growing by half keeps repeated appends cheap, where Resize alone would reserve the exact
    // size each time: at a capacity of 1000, a need of 1010 reserves 1564. Bytes must not point
    // into this list's own text, which growth wipes and frees.
    if (Size + Bytes.size() > FText.Capacity())
        ReserveText(std::max(Size + Bytes.size(), FText.Capacity() + FText.Capacity() / 2 + 64));
    FText.Resize(Size + Bytes.size());
    if (!Bytes.empty())
        std::memcpy(FText.Data() + Size, Bytes.data(), Bytes.size());
}

void TStringList::ReplaceText(size_t Begin, size_t End, std::string_view Bytes)
{
    // Shrinking to Begin wipes everything behind it, so the text after End has to be copied out
    // first.
    std::string Tail(View().substr(End));
    FText.Resize(Begin);
    AppendText(Bytes);
    AppendText(Tail);
    WipeSecret(Tail);
}

void TStringList::ReleaseBefore(int Index)
{
    if (Index <= FReleased)
        return;
    // Checking the line before lets Index equal the count, which releases the whole list.
    CheckIndex(Index - 1);
    FReleased = Index;
    FText.ReleaseBefore(static_cast<size_t>(StartOf(Index)));
    // The ends of those lines too, all but the last, which is where line Index starts.
    ReleaseMemoryPages(FEnds.data(), (Index - 1) * sizeof(uint32_t));
}

void TStringList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw std::out_of_range("list index out of bounds");
}

uint64_t TStringList::EndOf(int Index) const
{
    const uint64_t High = std::upper_bound(FWraps.begin(), FWraps.end(), Index) - FWraps.begin();
    return (High << 32) | FEnds[Index];
}

void TStringList::EndLineAt(uint64_t End)
{
    // Runs before the end is stored, while the count is still the new line's index. A line that
    // crosses several 4 GiB bounds enters its index once for each.
    while (FWraps.size() < (End >> 32))
        FWraps.push_back(Count());
    FEnds.push_back(static_cast<uint32_t>(End));
}

// Works on full 64-bit ends, since a shift can move lines across a 4 GiB bound, and then rebuilds
// both vectors; each edit thus costs time in proportion to the whole list. Putting "xyz" for "cd"
// in "ab", "cd", "ef" turns the ends 2, 4, 6 into 2, 5, 7.
void TStringList::Splice(int First, int Removed, std::string_view Inserted, bool InsertLine)
{
    std::vector<uint64_t> Ends(FEnds.size());
    for (int Index = 0; Index < Count(); ++Index)
        Ends[Index] = EndOf(Index);
    const uint64_t Begin = StartOf(First);
    const uint64_t End = Removed > 0 ? Ends[First + Removed - 1] : Begin;
    ReplaceText(Begin, End, Inserted);
    const int64_t Shift = static_cast<int64_t>(Inserted.size()) - static_cast<int64_t>(End - Begin);
    Ends.erase(Ends.begin() + First, Ends.begin() + First + Removed);
    if (InsertLine)
        Ends.insert(Ends.begin() + First, Begin + Inserted.size());
    // The inserted line's end is already in its new place; only those behind it move. A negative
    // shift wraps around in unsigned addition and still gives the right end.
    for (size_t Index = First + (InsertLine ? 1 : 0); Index < Ends.size(); ++Index)
        Ends[Index] += Shift;

    FEnds.clear();
    FWraps.clear();
    for (const uint64_t LineEnd : Ends) {
        while (FWraps.size() < (LineEnd >> 32))
            FWraps.push_back(Count());
        FEnds.push_back(static_cast<uint32_t>(LineEnd));
    }
}
