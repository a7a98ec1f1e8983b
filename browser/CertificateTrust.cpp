#include "browser/CertificateTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <memory>

namespace corvanta {

namespace {

struct Free {
    void operator()(X509* cert) const { X509_free(cert); }
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};
template <typename T>
using Owned = std::unique_ptr<T, Free>;

Owned<X509> FromDer(const std::string& der) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
    return Owned<X509>(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
}

struct ChainFree {
    void operator()(STACK_OF(X509) * chain) const { sk_X509_pop_free(chain, X509_free); }
};

}  // namespace

bool ChainLeadsToTrustedRoot(const std::vector<std::string>& chainDer, const std::string& bundlePem,
                             const std::string& host) {
    if (chainDer.empty() || host.empty()) return false;
    Owned<X509> leaf = FromDer(chainDer.front());
    Owned<X509_STORE> store(X509_STORE_new());
    std::unique_ptr<STACK_OF(X509), ChainFree> intermediates(sk_X509_new_null());
    if (!leaf || !store || !intermediates) return false;
    // The roots the request routine trusts: the system's, then every certificate of the bundle.
    // A system without a root store of its own leaves the bundle alone.
    X509_STORE_set_default_paths(store.get());
    if (!bundlePem.empty()) {
        Owned<BIO> pem(BIO_new_mem_buf(bundlePem.data(), static_cast<int>(bundlePem.size())));
        if (!pem) return false;
        while (Owned<X509> root{PEM_read_bio_X509(pem.get(), nullptr, nullptr, nullptr)}) {
            if (X509_STORE_add_cert(store.get(), root.get()) != 1) return false;
        }
    }
    ERR_clear_error();  // the reads end on a "no start line" error by design
    // The rest of the chain only helps to build a path; a copy of a root sent along proves
    // nothing, since only the store's own roots count as trusted.
    for (std::size_t i = 1; i < chainDer.size(); ++i) {
        Owned<X509> cert = FromDer(chainDer[i]);
        // The stack owns what it took.
        if (cert && sk_X509_push(intermediates.get(), cert.get()) > 0) static_cast<void>(cert.release());
    }
    Owned<X509_STORE_CTX> context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), intermediates.get()) != 1) return false;
    // As the request routine's TLS handshake checks it: a server's certificate, for this host,
    // with keys and signatures of at least 112 bits of strength (no SHA-1, no RSA under 2048).
    if (X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER) != 1) return false;
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    X509_VERIFY_PARAM_set_auth_level(param, 2);
    if (X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) != 1) return false;
    const bool trusted = X509_verify_cert(context.get()) == 1;
    ERR_clear_error();
    return trusted;
}

}  // namespace corvanta
