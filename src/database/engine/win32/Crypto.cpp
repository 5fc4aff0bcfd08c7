/*
 * Supplies the engine's cryptographic operations through Windows CNG. Algorithm providers are
 * opened on first use, kept in static variables inside the functions and shared by later calls,
 * while hash and key handles are made and destroyed within one call. A provider that could not be
 * opened stays null for the life of the process, as the static is set only once.
 */
#include "database/engine/Crypto_p.h"

#include <windows.h>
#include <bcrypt.h>

#include <cstring>

namespace qor::database::engine::detail::crypto {
namespace {

// An algorithm provider, opened once per process and kept.
BCRYPT_ALG_HANDLE provider(const wchar_t* algorithm, ULONG flags = 0) {
    // Null stands for failure, and the callers test for it before they use the handle.
    BCRYPT_ALG_HANDLE handle = nullptr;
    return BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, flags)) ? handle : nullptr;
}

}  // namespace

bool pbkdf2HmacSha1(std::string_view password, const unsigned char* salt, std::size_t saltSize, int iterations,
                    unsigned char* out, std::size_t outSize) {
    // The HMAC flag makes this a keyed SHA-1 provider, which the PBKDF2 call needs as its
    // pseudorandom function.
    static const BCRYPT_ALG_HANDLE hmac = provider(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    // The sign is tested before the cast to an unsigned 64-bit count, where -1 would become
    // 18446744073709551615 rounds.
    if (!hmac || iterations <= 0) return false;
    return BCRYPT_SUCCESS(::BCryptDeriveKeyPBKDF2(
        hmac, reinterpret_cast<PUCHAR>(const_cast<char*>(password.data())), static_cast<ULONG>(password.size()),
        const_cast<PUCHAR>(salt), static_cast<ULONG>(saltSize), static_cast<ULONGLONG>(iterations), out,
        static_cast<ULONG>(outSize), 0));
}

// The two parts go into one running hash, so only their joined bytes matter, not where the split
// falls. The result is 32 raw bytes.
std::string sha256(std::string_view a, std::string_view b) {
    static const BCRYPT_ALG_HANDLE algorithm = provider(BCRYPT_SHA256_ALGORITHM);
    unsigned char digest[32] = {};
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (algorithm && BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0))) {
        ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(a.data())), static_cast<ULONG>(a.size()), 0);
        ::BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(b.data())), static_cast<ULONG>(b.size()), 0);
        ::BCryptFinishHash(hash, digest, sizeof digest, 0);
        ::BCryptDestroyHash(hash);
    }
    return std::string(reinterpret_cast<char*>(digest), sizeof digest);
}

bool randomBytes(unsigned char* out, std::size_t size) {
    // The system-preferred flag requires the algorithm handle to be null.
    return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, out, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

bool aes256CbcDecrypt(const unsigned char* key, const unsigned char* iv, const unsigned char* in, std::size_t size,
                      unsigned char* out) {
    // The chaining mode is set on the provider inside the initialiser, so it is in place before
    // the first key is generated; keys take the mode over from their provider.
    static const BCRYPT_ALG_HANDLE aes = [] {
        BCRYPT_ALG_HANDLE h = provider(BCRYPT_AES_ALGORITHM);
        if (h) {
            ::BCryptSetProperty(h, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                                sizeof(BCRYPT_CHAIN_MODE_CBC), 0);
        }
        return h;
    }();
    // No padding is asked for below, so the input must consist of whole 16-byte blocks: 32 bytes
    // pass, 20 do not.
    if (!aes || size % 16 != 0) return false;
    BCRYPT_KEY_HANDLE k = nullptr;
    // The key length of 32 bytes is what selects AES-256, so key must point to that many.
    if (!BCRYPT_SUCCESS(::BCryptGenerateSymmetricKey(aes, &k, nullptr, 0, const_cast<PUCHAR>(key), 32, 0))) return false;
    // CNG writes the chained IV back into the buffer it is given.
    unsigned char chain[16];
    // Decrypting into a copy of the IV leaves the caller's const buffer unchanged.
    std::memcpy(chain, iv, sizeof chain);
    ULONG written = 0;
    const bool ok = BCRYPT_SUCCESS(::BCryptDecrypt(k, const_cast<PUCHAR>(in), static_cast<ULONG>(size), nullptr, chain,
                                                   sizeof chain, out, static_cast<ULONG>(size), &written, 0)) &&
                    written == size;
    ::BCryptDestroyKey(k);
    return ok;
}

// Unlike a plain memset, this write is not removed by the optimiser when the memory is not read
// again.
void cleanse(void* data, std::size_t size) { ::SecureZeroMemory(data, size); }

}  // namespace qor::database::engine::detail::crypto
