/*
 * Parses a PEM bundle into OpenSSL certificates once and adds them to the store of each TLS
 * context passed to AddTo. The object owns the parsed certificates and frees them when the last
 * shared pointer goes.
 */
#include "net/TrustedRoots.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace corvanta {

std::shared_ptr<const TrustedRoots> TrustedRoots::FromPem(const std::string& pem, std::string* error) {
    // The constructor is private, so std::make_shared cannot be used. Holding the object from the
    // start also frees what was parsed on an early return.
    std::shared_ptr<TrustedRoots> roots(new TrustedRoots());
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) {
        if (error) *error = "out of memory";
        return nullptr;
    }
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        roots->certificates_.push_back(certificate);
    }
    BIO_free(bio);
    ERR_clear_error();  // the read loop ends on an "no start line" error by design
    if (roots->certificates_.empty()) {
        if (error) *error = "the CA bundle holds no PEM certificate";
        return nullptr;
    }
    return roots;
}

TrustedRoots::~TrustedRoots() {
    for (void* certificate : certificates_) X509_free(static_cast<X509*>(certificate));
}

bool TrustedRoots::AddTo(void* sslContext) const {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store) return false;
    bool allAdded = true;
    // One failed certificate does not stop the rest from being added. The store takes its own
    // reference to each, so the destructor's X509_free stays balanced.
    for (void* certificate : certificates_) {
        // OpenSSL 3 treats an already present certificate as success.
        if (X509_STORE_add_cert(store, static_cast<X509*>(certificate)) != 1) allAdded = false;
    }
    ERR_clear_error();
    return allAdded;
}

}  // namespace corvanta
