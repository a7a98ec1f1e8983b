/*
 * Creates a self-signed CA and a leaf certificate signed by it, all in memory with OpenSSL.
 * NewCertificate fills in the basic fields, AddExtension adds the extensions, and
 * IssueCertificates signs last, because the signature covers everything before it. The CA must be
 * finished first, since the leaf takes its issuer name and authority key identifier from it. The
 * CA key is freed on return; the caller owns the leaf and its key, and gets the CA as PEM text.
 */
#include "sim/server/Certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

namespace corvanta::sim {
namespace {

constexpr long kDay = 24L * 60 * 60;

// Keeps out characters that have a meaning in OpenSSL's extension text, above all ',' and ':', so
// a name like "a,DNS:b" cannot add an entry of its own. Only a leading "*." is stripped before the
// check: "*.sim.test" passes, "a.*.test" does not.
bool ValidDnsName(const std::string& name) {
    std::string_view rest = name;
    if (rest.starts_with("*.")) rest.remove_prefix(2);
    if (rest.empty() || rest.size() > 253) return false;
    for (char c : rest) {
        const bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::string OpenSslError(const char* what) {
    std::string message = what;
    // Reports the oldest queued error, which is usually the one closest to the cause. The rest of
    // the thread's queue is cleared below so that it cannot turn up in a later message.
    if (const unsigned long code = ERR_get_error(); code != 0) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        message += ": ";
        message += text;
    }
    ERR_clear_error();
    return message;
}

// Builds an extension from its text form. The context gives OpenSSL the certificates from which it
// computes values such as "hash" and "keyid"; for the CA, subject and issuer are the same
// certificate.
bool AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (extension == nullptr) return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not adding it worked.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// Draws 64 random bits with the top bit set, so the serial is never zero. BN_free accepts null, so
// a failed BN_new needs no branch of its own.
bool RandomSerial(X509* cert) {
    BIGNUM* number = BN_new();
    bool ok = number != nullptr && BN_rand(number, 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) == 1 &&
              BN_to_ASN1_INTEGER(number, X509_get_serialNumber(cert)) != nullptr;
    BN_free(number);
    return ok;
}

// A certificate for `key` named `commonName`, valid from now + notBefore to now + notAfter
// seconds, with the issuer's name taken from `issuer` (itself when null).
X509Ptr NewCertificate(EVP_PKEY* key, const char* commonName, long notBefore, long notAfter, X509* issuer) {
    X509Ptr cert(X509_new());
    // X.509 versions are encoded from zero: 2 means version 3, the one that allows extensions.
    if (!cert || X509_set_version(cert.get(), 2) != 1 || !RandomSerial(cert.get())) return nullptr;
    if (X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore) == nullptr ||
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter) == nullptr) {
        return nullptr;
    }
    // Points into the certificate, so the entries are added in place and there is nothing to free.
    // It must be filled before the issuer is set, because a self-signed certificate copies this
    // same name.
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Corvanta simulator"), -1, -1, 0) != 1 ||
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                                   0) != 1) {
        return nullptr;
    }
    if (X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) != 1 ||
        X509_set_pubkey(cert.get(), key) != 1) {
        return nullptr;
    }
    return cert;
}

}  // namespace

std::optional<IssuedCertificates> IssueCertificates(const std::vector<std::string>& dnsNames, bool expired,
                                                    std::string* error) {
    const auto fail = [error](std::string message) -> std::optional<IssuedCertificates> {
        if (error) *error = std::move(message);
        return std::nullopt;
    };
    std::string altNames = "DNS:localhost,IP:127.0.0.1";
    for (const std::string& name : dnsNames) {
        // Checked because the names are spliced into the extension's text form.
        if (!ValidDnsName(name)) return fail("invalid certificate name: " + name);
        altNames += ",DNS:" + name;
    }

    PkeyPtr caKey(EVP_EC_gen("P-256"));
    PkeyPtr leafKey(EVP_EC_gen("P-256"));
    if (!caKey || !leafKey) return fail(OpenSslError("key generation failed"));

    X509Ptr ca = NewCertificate(caKey.get(), "Corvanta Simulator CA", -kDay, 3650 * kDay, nullptr);
    if (!ca || !AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign") ||
        !AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash") ||
        X509_sign(ca.get(), caKey.get(), EVP_sha256()) == 0) {
        return fail(OpenSslError("CA certificate failed"));
    }

    // A normal leaf is valid from one day ago until 825 days ahead, an expired one from 30 days
    // ago until one day ago. Starting a day early tolerates a client clock that runs somewhat
    // behind.
    const long leafFrom = expired ? -30 * kDay : -kDay;
    const long leafTo = expired ? -kDay : 825 * kDay;
    X509Ptr leaf = NewCertificate(leafKey.get(), "localhost", leafFrom, leafTo, ca.get());
    // The issuer passed here is the finished CA. "keyid:always" fails when the issuer has no
    // subject key identifier, so the CA must have received its own above.
    if (!leaf || !AddExtension(leaf.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE") ||
        !AddExtension(leaf.get(), ca.get(), NID_key_usage, "critical,digitalSignature") ||
        !AddExtension(leaf.get(), ca.get(), NID_ext_key_usage, "serverAuth") ||
        !AddExtension(leaf.get(), ca.get(), NID_subject_alt_name, altNames) ||
        !AddExtension(leaf.get(), ca.get(), NID_authority_key_identifier, "keyid:always") ||
        X509_sign(leaf.get(), caKey.get(), EVP_sha256()) == 0) {
        return fail(OpenSslError("leaf certificate failed"));
    }

    BIO* memory = BIO_new(BIO_s_mem());
    if (memory == nullptr || PEM_write_bio_X509(memory, ca.get()) != 1) {
        BIO_free(memory);
        return fail(OpenSslError("CA PEM failed"));
    }
    char* data = nullptr;
    // The pointer refers to the BIO's own buffer, so the text is copied before the BIO is freed.
    const long size = BIO_get_mem_data(memory, &data);
    IssuedCertificates issued;
    issued.caPem.assign(data, static_cast<std::size_t>(size));
    BIO_free(memory);
    issued.leaf = std::move(leaf);
    issued.leafKey = std::move(leafKey);
    return issued;
}

}  // namespace corvanta::sim
