#include "SOACrypt.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

QByteArray SOAPassKey(const QString &passPhrase)
{
    const QByteArray utf8 = passPhrase.toUtf8();
    QByteArray out(SHA512_DIGEST_LENGTH, Qt::Uninitialized);
    SHA512(reinterpret_cast<const unsigned char *>(utf8.constData()), size_t(utf8.size()),
           reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

QByteArray SOARandomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("no random bytes available");
    return out;
}

uint32_t SOAAdler32(const char *data, size_t size, uint32_t adler)
{
    constexpr uint32_t Base = 65521;
    constexpr size_t NMax = 5552; // largest run before the sums can overflow
    uint32_t a = adler & 0xffff;
    uint32_t b = adler >> 16;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    while (size > 0) {
        size_t n = size < NMax ? size : NMax;
        size -= n;
        while (n >= 8) {
            a += p[0]; b += a; a += p[1]; b += a; a += p[2]; b += a; a += p[3]; b += a;
            a += p[4]; b += a; a += p[5]; b += a; a += p[6]; b += a; a += p[7]; b += a;
            p += 8;
            n -= 8;
        }
        while (n--) {
            a += *p++;
            b += a;
        }
        a %= Base;
        b %= Base;
    }
    return (b << 16) | a;
}

namespace {
constexpr uint32_t ClientToServer = 0x4B4C4331; // "KLC1"
constexpr uint32_t ServerToClient = 0x4B4C5331; // "KLS1"
}

TSOACipher::TSOACipher(const QByteArray &passKey, const QByteArray &clientSalt,
                       const QByteArray &serverSalt, bool clientSide)
    : FSendDirection(clientSide ? ClientToServer : ServerToClient),
      FReceiveDirection(clientSide ? ServerToClient : ClientToServer)
{
    // Connection key = HMAC-SHA-512(pass key, label | client salt | server salt), first 32 bytes.
    QByteArray material("KALMORA-LINK-KEY");
    material += clientSalt;
    material += serverSalt;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int macLen = 0;
    HMAC(EVP_sha512(), passKey.constData(), int(passKey.size()),
         reinterpret_cast<const unsigned char *>(material.constData()), size_t(material.size()), mac, &macLen);

    FEnc = EVP_CIPHER_CTX_new();
    FDec = EVP_CIPHER_CTX_new();
    if (!FEnc || !FDec
        || EVP_EncryptInit_ex(FEnc, EVP_aes_256_gcm(), nullptr, mac, nullptr) != 1
        || EVP_DecryptInit_ex(FDec, EVP_aes_256_gcm(), nullptr, mac, nullptr) != 1) {
        OPENSSL_cleanse(mac, sizeof mac);
        EVP_CIPHER_CTX_free(FEnc);
        EVP_CIPHER_CTX_free(FDec);
        throw std::runtime_error("cannot set up the frame cipher");
    }
    OPENSSL_cleanse(mac, sizeof mac);
}

TSOACipher::~TSOACipher()
{
    EVP_CIPHER_CTX_free(FEnc);
    EVP_CIPHER_CTX_free(FDec);
}

void TSOACipher::Nonce(uint32_t direction, uint64_t counter, unsigned char *nonce) const
{
    std::memcpy(nonce, &direction, 4);
    std::memcpy(nonce + 4, &counter, 8);
}

void TSOACipher::Seal(const unsigned char *aad, int aadSize, const char *in, size_t size, char *out)
{
    unsigned char nonce[12];
    Nonce(FSendDirection, FSendCounter++, nonce);
    int len = 0;
    bool ok = EVP_EncryptInit_ex(FEnc, nullptr, nullptr, nullptr, nonce) == 1
              && EVP_EncryptUpdate(FEnc, nullptr, &len, aad, aadSize) == 1;
    auto *dst = reinterpret_cast<unsigned char *>(out);
    const auto *src = reinterpret_cast<const unsigned char *>(in);
    // EVP lengths are int: feed large frames in slices.
    size_t done = 0;
    while (ok && done < size) {
        const int chunk = int(std::min<size_t>(size - done, 1u << 30));
        ok = EVP_EncryptUpdate(FEnc, dst + done, &len, src + done, chunk) == 1;
        done += size_t(len);
    }
    ok = ok && EVP_EncryptFinal_ex(FEnc, dst + done, &len) == 1
         && EVP_CIPHER_CTX_ctrl(FEnc, EVP_CTRL_GCM_GET_TAG, TagSize, dst + size) == 1;
    if (!ok)
        throw std::runtime_error("frame encryption failed");
}

bool TSOACipher::Open(const unsigned char *aad, int aadSize, char *in, size_t size, char *out)
{
    unsigned char nonce[12];
    Nonce(FReceiveDirection, FReceiveCounter, nonce);
    int len = 0;
    bool ok = EVP_DecryptInit_ex(FDec, nullptr, nullptr, nullptr, nonce) == 1
              && EVP_DecryptUpdate(FDec, nullptr, &len, aad, aadSize) == 1;
    auto *dst = reinterpret_cast<unsigned char *>(out);
    auto *src = reinterpret_cast<unsigned char *>(in);
    size_t done = 0;
    while (ok && done < size) {
        const int chunk = int(std::min<size_t>(size - done, 1u << 30));
        ok = EVP_DecryptUpdate(FDec, dst + done, &len, src + done, chunk) == 1;
        done += size_t(len);
    }
    ok = ok && EVP_CIPHER_CTX_ctrl(FDec, EVP_CTRL_GCM_SET_TAG, TagSize, src + size) == 1
         && EVP_DecryptFinal_ex(FDec, dst + done, &len) == 1;
    if (ok)
        ++FReceiveCounter;
    return ok;
}
