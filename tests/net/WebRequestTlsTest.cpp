// The request routine's certificate checks against peers of their own, so that the Windows
// build's TLS library (Schannel, under Wine) is held to the same rules as OpenSSL on Linux:
// a peer is trusted through the CA-bundle setting, and an unknown CA, a wrong name or an expired
// certificate is refused with its reason and never retried.
#include <gtest/gtest.h>

#include <string>
#ifdef _WIN32
#include <curl/curl.h>
#include <windows.h>
#endif

#include "net/NetworkSettings.h"
#include "net/PageFetch.h"
#include "net/RequestFailure.h"
#include "net/TrustedRoots.h"
#include "net/WebRequest.h"
#include "tests/UnderWine.h"
#include "tests/net/TestPeers.h"

namespace corvanta {
namespace {

using test::kPeerHost;
using test::kUnnamedHost;
using test::PeerUrl;

// Wine's Schannel accepts any certificate when it is left to check one itself (no roots given);
// that check only a real Windows machine can make.
bool SystemChecksCertificates() { return !test::UnderWine(); }

class WebRequestTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        peers_ = test::PeersForThisRun(&error);
        ASSERT_NE(peers_, nullptr) << error;
    }
    void TearDown() override { SetNetworkSettings({}); }

    const test::PeerAddresses* peers_ = nullptr;
};

TEST_F(WebRequestTlsTest, TrustedPeerAnswersAndUntrustedOnesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::string url;
        NetworkSettings settings;
        std::string reason;  // empty: answered
        bool systemCheck = false;
    };
    NetworkSettings otherCa = test::PeerSettings(*peers_, /*trustCa=*/false);
    otherCa.caBundle = peers_->expiredCaPem;
    const Case cases[] = {
        {"trusted", PeerUrl(peers_->port, kPeerHost, "/echo"), test::PeerSettings(*peers_), ""},
        {"unknown CA, the system's roots", PeerUrl(peers_->port, kPeerHost, "/echo"),
         test::PeerSettings(*peers_, /*trustCa=*/false), "证书验证失败: 颁发机构不受信任", /*systemCheck=*/true},
        {"unknown CA, another bundle", PeerUrl(peers_->port, kPeerHost, "/echo"), otherCa,
         "证书验证失败: 颁发机构不受信任"},
        {"wrong name", PeerUrl(peers_->port, kUnnamedHost, "/echo"), test::PeerSettings(*peers_),
         "证书验证失败: 证书与域名不符"},
        {"expired", PeerUrl(peers_->expiredPort, kPeerHost, "/echo"), test::ExpiredPeerSettings(*peers_),
         "证书验证失败: 证书已过期或尚未生效"},
    };
    for (const Case& c : cases) {
        if (c.systemCheck && !SystemChecksCertificates()) continue;
        SCOPED_TRACE(c.what);
        std::string error;
        ASSERT_TRUE(SetNetworkSettings(c.settings, &error)) << error;
        int attempts = 0;
        std::string headers = "stale";
        const FetchResult result = FetchWithRetries(
            [&](int& status) {
                ++attempts;
                return WebRequest(c.url, /*method=*/0, /*body=*/{}, /*cookie=*/nullptr, /*receivedCookies=*/nullptr,
                                  /*headerBlock=*/{}, &headers, &status);
            },
            /*retryPauseMs=*/1);
        EXPECT_EQ(result.failure, c.reason);
        EXPECT_EQ(attempts, 1);
        if (c.reason.empty()) {
            EXPECT_EQ(result.status, 200);
            EXPECT_EQ(result.body, "{\"ok\":1}");
        } else {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.body, "");
            EXPECT_EQ(headers, "");
        }
    }
}

#ifdef _WIN32
// Schannel trusts the roots it is given instead of the system's, so the bundle's roots go with
// the system's: a site with a public certificate stays reachable with the setting made.
TEST_F(WebRequestTlsTest, TheBundleAddsToTheSystemsRoots) {
    std::string error;
    const auto roots = TrustedRoots::FromPem(peers_->caPem, &error);
    ASSERT_NE(roots, nullptr) << error;
    const std::string& blob = roots->Blob();
    std::size_t certificates = 0;
    for (std::size_t at = blob.find("-----BEGIN CERTIFICATE-----"); at != std::string::npos;
         at = blob.find("-----BEGIN CERTIFICATE-----", at + 1)) {
        ++certificates;
    }
    EXPECT_GT(certificates, 1u);
    EXPECT_EQ(TrustedRoots::FromPem("-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n", &error),
              nullptr);
    EXPECT_FALSE(error.empty());
}

// Left to check a certificate itself, the system refuses it during the handshake; libcurl names
// the reason only in its text.
TEST(RequestFailure, SchannelReasonsAreReadFromLibcurlsText) {
    struct Case {
        int code;
        const char* text;
        RequestFailure failure;
    };
    const Case cases[] = {
        {CURLE_SSL_CONNECT_ERROR,
         "schannel: next InitializeSecurityContext failed: SEC_E_UNTRUSTED_ROOT (0x80090325) - The certificate chain "
         "was issued by an authority that is not trusted.",
         RequestFailure::CertificateUnknownIssuer},
        {CURLE_SSL_CONNECT_ERROR,
         "schannel: next InitializeSecurityContext failed: SEC_E_CERT_EXPIRED (0x80090328) - The received certificate "
         "has expired.",
         RequestFailure::CertificateExpired},
        {CURLE_PEER_FAILED_VERIFICATION,
         "schannel: SNI or certificate check failed: SEC_E_WRONG_PRINCIPAL (0x80090322) - The target principal name "
         "is incorrect.",
         RequestFailure::CertificateWrongName},
        {CURLE_PEER_FAILED_VERIFICATION, "schannel: CertGetCertificateChain trust error CERT_TRUST_IS_REVOKED",
         RequestFailure::CertificateInvalid},
        {CURLE_SSL_CONNECT_ERROR,
         "schannel: next InitializeSecurityContext failed: SEC_E_ILLEGAL_MESSAGE (0x80090326) - This error usually "
         "occurs when a fatal SSL/TLS alert is received",
         RequestFailure::SecureConnectionFailed},
        {CURLE_SSL_CONNECT_ERROR, "", RequestFailure::SecureConnectionFailed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClassifyTransportFailure(c.code, 0, 0, c.text), c.failure) << c.text;
    }
}
#endif

}  // namespace
}  // namespace corvanta
