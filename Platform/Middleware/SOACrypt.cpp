/*
 * Provides random bytes, the Adler-32 sum and the TLS contexts that connections are made from.
 * Both context factories follow the same path: NewContext makes a bare context, a TSOATlsContext
 * takes ownership of it at once, and only then are certificates and keys loaded, so a throw at a
 * later step still frees it. OpenSSL reports failures through a per-thread error queue, which
 * SOATlsErrorText turns into one line of text and empties. The Adler sum stands apart from TLS and
 * keeps no state between calls.
 */
#include "SOACrypt.h"

#include "SOASocket.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

QByteArray SOARandomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // The buffer is uninitialized until this succeeds, so a failure has to throw: returning it
    // would pass off leftover memory as random bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), count) != 1)
        throw std::runtime_error("no random bytes available");
    return out;
}

// The result can be passed back in as adler to go on with the next piece, and a size of 0 returns
// adler unchanged. From the default 1, the single byte 65 gives a = 66 and b = 66, so 0x00420042.
uint32_t SOAAdler32(const char *data, size_t size, uint32_t adler)
{
    constexpr uint32_t Base = 65521;
    constexpr size_t NMax = 5552; // largest run before the sums can overflow (a multiple of 16)
    uint32_t a = adler & 0xffff;
    uint32_t b = adler >> 16;
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    while (size > 0) {
        size_t n = size < NMax ? size : NMax;
        size -= n;
#if defined(__SSE2__)
        // Sixteen bytes a step: every frame is summed on both ends, and a
        // byte at a time held a large result set's reply up by milliseconds.
        // Per step, a grows by the bytes' sum and b by 16 a plus the bytes
        // weighted 16 down to 1.
        if (n >= 16) {
            const __m128i zero = _mm_setzero_si128();
            const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
            const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
            __m128i va = _mm_cvtsi32_si128(int(a));
            __m128i vb = _mm_cvtsi32_si128(int(b));
            __m128i aBefore = zero; // the sum of a before each step
            for (; n >= 16; n -= 16, p += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
                aBefore = _mm_add_epi32(aBefore, va);
                // The sum of absolute differences against zero adds up eight bytes into each
                // 64-bit half, so the step's byte sum lands in two of the four lanes. The lanes
                // are only added together after the loop.
                va = _mm_add_epi32(va, _mm_sad_epu8(bytes, zero));
                vb = _mm_add_epi32(vb, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
                vb = _mm_add_epi32(vb, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
            }
            // Shifting by 4 is the "16 a" of every step, done once. Sixteen bytes of value 1 from
            // a = 1, b = 0 add 16 * 1 + 136 = 152, the same as adding 2 to 17 one after another.
            vb = _mm_add_epi32(vb, _mm_slli_epi32(aBefore, 4));
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(lanes), va);
            a = lanes[0] + lanes[1] + lanes[2] + lanes[3];
            _mm_store_si128(reinterpret_cast<__m128i *>(lanes), vb);
            b = lanes[0] + lanes[1] + lanes[2] + lanes[3];
        }
#endif
        // Takes what the sixteen-byte loop left over, or the whole run where that loop is not
        // built in.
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
        // Both sums are reduced once per run, so each run starts below Base, which the NMax bound
        // relies on.
        a %= Base;
        b %= Base;
    }
    return (b << 16) | a;
}

QString SOATlsErrorText()
{
    // Takes the oldest queued error and drops the rest; an entry left behind would be reported as
    // the cause of some later, unrelated failure.
    const unsigned long e = ERR_get_error();
    ERR_clear_error();
    if (!e)
        return QStringLiteral("connection closed");
    char text[256];
    ERR_error_string_n(e, text, sizeof text);
    return QString::fromLatin1(text);
}

namespace SOACryptLocal {
X509 *ReadCertificate(const QByteArray &bytes)
{
    BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    // PEM is tried first, then DER on the same bytes. The failed PEM attempt leaves errors in the
    // queue, so they are cleared before the second try. Null comes back when neither form parses;
    // otherwise the caller owns the certificate.
    X509 *x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    if (!x) {
        ERR_clear_error();
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
        x = d2i_X509(nullptr, &p, long(bytes.size()));
    }
    BIO_free(bio);
    return x;
}

SSL_CTX *NewContext(bool server)
{
    SSL_CTX *ctx = SSL_CTX_new(server ? TLS_server_method() : TLS_client_method());
    if (!ctx)
        throw ESOATransportError(QStringLiteral("Cannot set up TLS: %1").arg(SOATlsErrorText()));
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    // Reader and writer threads share a connection; a send may be retried
    // from another buffer position after a partial write.
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    return ctx;
}
} // namespace SOACryptLocal

std::shared_ptr<TSOATlsContext> TSOATlsContext::Server(const QByteArray &certificatePem, const QByteArray &keyPem)
{
    using namespace SOACryptLocal;
    SSL_CTX *ctx = NewContext(true);
    // From here on the shared pointer owns ctx, so the throws below need no cleanup of their own
    // for it.
    std::shared_ptr<TSOATlsContext> result(new TSOATlsContext(ctx, true));
    X509 *cert = ReadCertificate(certificatePem);
    if (!cert)
        throw ESOATransportError(QStringLiteral("The server certificate cannot be read"));
    const bool certOk = SSL_CTX_use_certificate(ctx, cert) == 1;
    // The context holds its own reference to the certificate, so ours is released whether or not
    // it was accepted. The key below is handled in the same way.
    X509_free(cert);
    if (!certOk)
        throw ESOATransportError(QStringLiteral("The server certificate is refused: %1").arg(SOATlsErrorText()));
    BIO *bio = BIO_new_mem_buf(keyPem.constData(), int(keyPem.size()));
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!key)
        throw ESOATransportError(QStringLiteral("The server key cannot be read"));
    const bool keyOk = SSL_CTX_use_PrivateKey(ctx, key) == 1 && SSL_CTX_check_private_key(ctx) == 1;
    EVP_PKEY_free(key);
    if (!keyOk)
        throw ESOATransportError(QStringLiteral("The server key does not belong to its certificate"));
    // No session tickets: a client reading nothing but a ticket would wait for a frame.
    SSL_CTX_set_num_tickets(ctx, 0);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    return result;
}

std::shared_ptr<TSOATlsContext> TSOATlsContext::Client(const QByteArray &trustedCertificate)
{
    using namespace SOACryptLocal;
    SSL_CTX *ctx = NewContext(false);
    std::shared_ptr<TSOATlsContext> result(new TSOATlsContext(ctx, false));
    X509 *cert = ReadCertificate(trustedCertificate);
    if (!cert)
        throw ESOATransportError(QStringLiteral("The certificate file holds no certificate"));
    // The file's certificate is the only trust anchor: the system's store plays no part.
    const bool ok = X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), cert) == 1;
    X509_free(cert);
    if (!ok)
        throw ESOATransportError(QStringLiteral("The certificate file is refused: %1").arg(SOATlsErrorText()));
    // With no callback, OpenSSL's own verdict stands: a server whose chain does not verify fails
    // the handshake.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return result;
}

TSOATlsContext::~TSOATlsContext()
{
    // Drops one reference only: a TLS connection made from the context holds another, so it can
    // outlive this object.
    SSL_CTX_free(FCtx);
}
