#pragma once
// Private to the engine: the cryptographic primitives its key handling needs
// beside SQLite's own (the key derivation SQLCipher 3 does, done here once per
// file and process; a digest to index the derived keys by; a salt for a new
// file; a look at the first page). One backend per platform: OpenSSL on Linux
// (posix/), Windows CNG (win32/).
#include <cstddef>
#include <string>
#include <string_view>

namespace qor::database::engine::detail::crypto {

// PBKDF2 with HMAC-SHA1, as SQLCipher 3 derives its key; false when the
// platform refused (out is then undefined).
bool pbkdf2HmacSha1(std::string_view password, const unsigned char* salt, std::size_t saltSize, int iterations,
                    unsigned char* out, std::size_t outSize);
// SHA-256 of a followed by b, 32 bytes.
std::string sha256(std::string_view a, std::string_view b);
// Bytes from the system's cryptographic random source; false when there is none.
bool randomBytes(unsigned char* out, std::size_t size);
// AES-256 in CBC mode without padding, size a multiple of 16.
bool aes256CbcDecrypt(const unsigned char* key, const unsigned char* iv, const unsigned char* in, std::size_t size,
                      unsigned char* out);
// Overwrites memory that held key material, in a way the compiler keeps.
void cleanse(void* data, std::size_t size);

}  // namespace qor::database::engine::detail::crypto
