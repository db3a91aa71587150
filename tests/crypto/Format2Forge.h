#pragma once

// Containers of the second format built chunk by chunk with the real keys, so that tests can make what
// the writer never does (a final chunk too early or missing) and check how the reader takes it.

#include <cstring>
#include <string>
#include <vector>

#include <sodium.h>

#include "crypto/Format2.h"
#include "crypto/Format2Keys.h"

struct TForgedChunk
{
    std::string Plain;
    unsigned char Tag;
};

inline std::string ForgeContainer2(TFormat2Keys& Keys, const std::vector<TForgedChunk>& Chunks, uint64_t StatedSize)
{
    TFormat2Header Header;
    Header.Params = Keys.WriteParams();
    Header.PlainSize = StatedSize;
    const uint8_t* PasswordKey = Keys.ForWriting(Header.Salt);
    randombytes_buf(Header.FileRandom.data(), Header.FileRandom.size());
    const TFormat2FileKeys FileKeys(PasswordKey, Header.FileRandom.data());
    crypto_secretstream_xchacha20poly1305_state State;
    crypto_secretstream_xchacha20poly1305_init_push(&State, Header.StreamHeader.data(), FileKeys.Stream.data());
    uint8_t Bytes[Format2::HeaderSize];
    Header.Store(Bytes);
    Format2KeyCheck(Bytes, FileKeys, Bytes + Format2::KeyCheckOffset);
    std::string Out(reinterpret_cast<const char*>(Bytes), Format2::HeaderSize);
    bool First = true;
    for (const TForgedChunk& Chunk : Chunks) {
        std::string Cipher(Chunk.Plain.size() + Format2::ChunkOverhead, '\0');
        crypto_secretstream_xchacha20poly1305_push(&State, reinterpret_cast<unsigned char*>(Cipher.data()), nullptr,
                                                   reinterpret_cast<const unsigned char*>(Chunk.Plain.data()),
                                                   Chunk.Plain.size(), First ? Bytes : nullptr,
                                                   First ? Format2::HeaderSize : 0, Chunk.Tag);
        First = false;
        Out += Cipher;
    }
    return Out;
}
