/*
 * Supplies the engine's cryptographic operations through OpenSSL: deriving a key from a password,
 * hashing, random bytes, decryption and wiping memory. The functions share no state of their own,
 * and a context lives only within the call that makes it.
 */
#include "database/engine/Crypto_p.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qor::database::engine::detail::crypto {

bool pbkdf2HmacSha1(std::string_view password, const unsigned char* salt, std::size_t saltSize, int iterations,
                    unsigned char* out, std::size_t outSize) {
    return PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(saltSize),
                                  iterations, static_cast<int>(outSize), out) == 1;
}

// Feeds a and then b into one digest, so ("ab", "c") and ("a", "bc") give the same result. The
// string holds 32 raw bytes, not hexadecimal text.
std::string sha256(std::string_view a, std::string_view b) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
    EVP_DigestUpdate(ctx, a.data(), a.size());
    EVP_DigestUpdate(ctx, b.data(), b.size());
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    return std::string(reinterpret_cast<char*>(digest), length);
}

bool randomBytes(unsigned char* out, std::size_t size) { return RAND_bytes(out, static_cast<int>(size)) == 1; }

bool aes256CbcDecrypt(const unsigned char* key, const unsigned char* iv, const unsigned char* in, std::size_t size,
                      unsigned char* out) {
    int length = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, key, iv) == 1;
    // With padding off, the update call writes every whole block at once and holds none back, so
    // no final call follows. A size of 20 would yield only 16 bytes and fail the length test
    // below.
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    ok = ok && EVP_DecryptUpdate(ctx, out, &length, in, static_cast<int>(size)) == 1 &&
         length == static_cast<int>(size);
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

// A plain memset on memory that is not read again may be dropped by the optimiser; this call is
// not.
void cleanse(void* data, std::size_t size) { OPENSSL_cleanse(data, size); }

}  // namespace qor::database::engine::detail::crypto
