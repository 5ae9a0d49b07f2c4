// Connection protection of the middleware: TLS contexts for both ends, random
// bytes, and the Adler-32 transfer check of plain frames.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

struct ssl_ctx_st;

QByteArray SOARandomBytes(int count);
uint32_t SOAAdler32(const char *data, size_t size, uint32_t adler = 1);

// One TLS configuration, shared by every connection made with it.
class TSOATlsContext
{
public:
    // The server end presents this certificate with its private key (both PEM).
    // Raises ESOATransportError when they do not load or do not belong together.
    static std::shared_ptr<TSOATlsContext> Server(const QByteArray &certificatePem, const QByteArray &keyPem);
    // The client end accepts only a server whose certificate verifies against
    // this one (PEM or DER): the server's own certificate, or the one that issued it.
    static std::shared_ptr<TSOATlsContext> Client(const QByteArray &trustedCertificate);
    ~TSOATlsContext();
    TSOATlsContext(const TSOATlsContext &) = delete;
    TSOATlsContext &operator=(const TSOATlsContext &) = delete;

    ssl_ctx_st *Handle() const { return FCtx; }
    bool ServerSide() const { return FServerSide; }

private:
    TSOATlsContext(ssl_ctx_st *ctx, bool serverSide) : FCtx(ctx), FServerSide(serverSide) {}
    ssl_ctx_st *FCtx;
    bool FServerSide;
};
