#include "net/TrustedRoots.h"

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <string_view>

namespace corvanta {
namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

bool AppendPem(const BYTE* der, DWORD size, std::string& out) {
    DWORD length = 0;
    if (!CryptBinaryToStringA(der, size, CRYPT_STRING_BASE64HEADER, nullptr, &length)) return false;
    std::string text(length, '\0');
    if (!CryptBinaryToStringA(der, size, CRYPT_STRING_BASE64HEADER, text.data(), &length)) return false;
    text.resize(length);
    out += text;
    return true;
}

// Appends each certificate of the PEM text that Windows can read, and counts them: a block it
// cannot read would otherwise only show when a connection fails.
int AppendReadableCertificates(const std::string& pem, std::string& out) {
    int count = 0;
    for (std::size_t at = pem.find(kBegin); at != std::string::npos; at = pem.find(kBegin, at + kBegin.size())) {
        const std::size_t end = pem.find(kEnd, at);
        if (end == std::string::npos) break;
        const std::string_view block(pem.data() + at, end + kEnd.size() - at);
        DWORD size = 0;
        if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                  &size, nullptr, nullptr)) {
            continue;
        }
        std::string der(size, '\0');
        auto* bytes = reinterpret_cast<BYTE*>(der.data());
        if (!CryptStringToBinaryA(block.data(), static_cast<DWORD>(block.size()), CRYPT_STRING_BASE64HEADER, bytes,
                                  &size, nullptr, nullptr)) {
            continue;
        }
        PCCERT_CONTEXT certificate = CertCreateCertificateContext(X509_ASN_ENCODING, bytes, size);
        if (certificate == nullptr) continue;
        CertFreeCertificateContext(certificate);
        if (AppendPem(bytes, size, out)) ++count;
    }
    return count;
}

// The roots the system trusts now (the user's and the machine's), in PEM.
std::string SystemRoots() {
    std::string out;
    HCERTSTORE store = CertOpenSystemStoreW(0, L"ROOT");
    if (store == nullptr) return out;
    for (PCCERT_CONTEXT certificate = CertEnumCertificatesInStore(store, nullptr); certificate != nullptr;
         certificate = CertEnumCertificatesInStore(store, certificate)) {
        AppendPem(certificate->pbCertEncoded, certificate->cbCertEncoded, out);
    }
    CertCloseStore(store, 0);
    return out;
}

}  // namespace

std::shared_ptr<const TrustedRoots> TrustedRoots::FromPem(const std::string& pem, std::string* error) {
    std::string own;
    if (AppendReadableCertificates(pem, own) == 0) {
        if (error) *error = "the CA bundle holds no PEM certificate";
        return nullptr;
    }
    std::shared_ptr<TrustedRoots> roots(new TrustedRoots());
    // Schannel trusts the roots it is given instead of the system's: the bundle adds to them
    // only when both are given.
    roots->blob_ = SystemRoots() + own;
    return roots;
}

TrustedRoots::~TrustedRoots() = default;

}  // namespace corvanta
