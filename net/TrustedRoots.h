#pragma once
// The extra trusted roots of the CA-bundle setting, in the form the TLS library takes them.
#include <memory>
#include <string>
#include <vector>

namespace corvanta {

// Certificates parsed once from a CA bundle: added to each new TLS context (OpenSSL), or given
// with the system's own roots as one PEM blob (Windows, where Schannel takes the roots it is
// given instead of the system's).
class TrustedRoots {
public:
    // Null and *error set when the text holds no certificate.
    static std::shared_ptr<const TrustedRoots> FromPem(const std::string& pem, std::string* error);
    ~TrustedRoots();
    TrustedRoots(const TrustedRoots&) = delete;
    TrustedRoots& operator=(const TrustedRoots&) = delete;
#ifdef _WIN32
    // The system's trusted roots, then the bundle's, in PEM.
    const std::string& Blob() const { return blob_; }
#else
    // sslContext is an OpenSSL SSL_CTX*; false when a certificate could not be added.
    bool AddTo(void* sslContext) const;
#endif

private:
    TrustedRoots() = default;
#ifdef _WIN32
    std::string blob_;
#else
    std::vector<void*> certificates_;  // X509*, owned
#endif
};

}  // namespace corvanta
