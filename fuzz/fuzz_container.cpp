// Reads arbitrary bytes as a container, in memory, and loads the result as text.
#include <cstddef>
#include <cstdint>

#include "crypto/Container.h"
#include "platform/files/MemoryStream.h"
#include "util/StringList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TMemoryStream Source;
    // Empty input may come with a null Data, so nothing is written then.
    if (Size > 0)
        Source.WriteBuffer(Data, static_cast<int64_t>(Size));
    Source.SetPosition(0);
    TMemoryStream Plain;
    const int64_t Result = DecryptFromContainer(Source, "fuzzing", Plain,
                                                [](TStream& Read) { return Read.GetPosition() <= Read.GetSize(); });
    if (Result > 0) {
        // Plain can hold more bytes than the text has: with a Result of 5 and 16 bytes stored, the
        // last 11 are cut off before the lines are loaded.
        if (Result < Plain.GetSize())
            Plain.SetSize(Result);
        Plain.SetPosition(0);
        TStringList Lines;
        Lines.LoadFromStream(Plain);
    }
    return 0;
}
