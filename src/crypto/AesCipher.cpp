#include "crypto/Aes.h"

#include "platform/memory/SecureWipe.h"

namespace {

// Below the frame that ran the transforms: the hardware loop's round keys spilled from registers and the
// table cipher's state, a few hundred bytes deep, with room to spare.
constexpr std::size_t TraceBytes = 4096;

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
