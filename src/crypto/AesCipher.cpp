#include "crypto/Aes.h"

#include "platform/memory/SecureWipe.h"

namespace {

// Below the frame that ran the transforms: the stream loop's frames and the hardware loop's round keys
// spilled from registers, a few kilobytes deep in an unoptimised build, with room to spare.
constexpr std::size_t TraceBytes = 16 * 1024;

} // namespace

TAesCipher::~TAesCipher()
{
    Forget();
    WipeTraces();
}

void TAesCipher::Forget()
{
    SecureWipe(FSchedule.data(), sizeof FSchedule);
    FTransform = nullptr;
}

void TAesCipher::WipeTraces()
{
    WipeStackBelow(TraceBytes);
}

void TAesCipher::SetEncryptKey(const TAesKey128& Key)
{
    Forget();
    AesExpandEncryptKey(Key, FSchedule);
    FTransform = AesHardwareAllowed() ? &AesHardwareEncryptBlocks : &AesEncryptBlocks;
}

void TAesCipher::SetDecryptKey(const TAesKey128& Key)
{
    Forget();
    AesExpandDecryptKey(Key, FSchedule);
    FTransform = AesHardwareAllowed() ? &AesHardwareDecryptBlocks : &AesDecryptBlocks;
}
