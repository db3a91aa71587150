/*
 * Runs a string through AES-128-ECB in libcrypto, as a second opinion in tests; with padding off,
 * Input must be a multiple of 16 bytes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <openssl/evp.h>

// An independent AES-128-ECB from libcrypto, without padding.
inline std::string OpenSslAes128Ecb(const uint8_t Key[16], const std::string& Input, bool Encrypt)
{
    // EVP_CipherUpdate may need up to a block of room beyond the input; the resize below cuts the
    // spare off.
    std::string Output(Input.size() + 16, '\0');
    EVP_CIPHER_CTX* Context = EVP_CIPHER_CTX_new();
    int Length = 0;
    int Final = 0;
    EVP_CipherInit_ex(Context, EVP_aes_128_ecb(), nullptr, Key, nullptr, Encrypt ? 1 : 0);
    EVP_CIPHER_CTX_set_padding(Context, 0);
    EVP_CipherUpdate(Context, reinterpret_cast<unsigned char*>(Output.data()), &Length,
                     reinterpret_cast<const unsigned char*>(Input.data()), static_cast<int>(Input.size()));
    EVP_CipherFinal_ex(Context, reinterpret_cast<unsigned char*>(Output.data()) + Length, &Final);
    EVP_CIPHER_CTX_free(Context);
    Output.resize(Length + Final);
    return Output;
}
