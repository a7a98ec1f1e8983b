#pragma once
// The server's certificates, made fresh at every start: a self-signed CA that clients trust
// through its PEM file, and one leaf for every name the server answers to.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace corvanta::sim {

struct X509Free {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;

struct IssuedCertificates {
    X509Ptr leaf;
    PkeyPtr leafKey;
    std::string caPem;  // the CA certificate only; its key never leaves memory
};

// EC P-256 keys. The leaf names `dnsNames` plus "localhost" and IP 127.0.0.1; with `expired`
// its whole validity lies in the past. Names may hold letters, digits, '-', '.' and a leading
// "*."; anything else is refused with a message in `error`.
std::optional<IssuedCertificates> IssueCertificates(const std::vector<std::string>& dnsNames, bool expired,
                                                    std::string* error);

}  // namespace corvanta::sim
