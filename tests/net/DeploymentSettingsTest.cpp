/*
 * Exercises loading and saving of deployment settings against real files. The fixture gives each
 * test an empty scratch directory; the tests put INI text there directly or through
 * SaveDeploymentSettings, load it again and check the values, the warnings and the access rights.
 * The settings are spread over two files: the one the caller names and a private one for secrets,
 * whose path SecretsPathFor derives from the first. Loading joins both into one object, and bad
 * input gives defaults and a warning instead of a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "net/DeploymentSettings.h"
#include "platform/AtomicFile.h"
#include "tests/tools/SystemFiles.h"

namespace corvanta {
namespace {

namespace fs = std::filesystem;

class DeploymentSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // does so for tests within one program.
        dir_ = fs::temp_directory_path() / ("corvanta-deploy-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a directory left by a run that was killed could otherwise
        // bring old files into tests that expect none.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path dir_;
};

TEST_F(DeploymentSettingsTest, MissingFilesGiveTheDefaultsAndDemoMode) {
    std::vector<std::string> warnings;
    // Nothing was written to dir_, so both files are absent. That counts as a normal state and
    // gives no warning, unlike a value that is present but bad.
    const DeploymentSettings settings = LoadDeploymentSettings(dir_ / "deployment.ini", &warnings);
    EXPECT_FALSE(settings.IsConfigured());
    EXPECT_EQ(settings.shelfPagePauseMs, 3000);
    EXPECT_EQ(settings.analysisPauseMs, 1000);
    EXPECT_EQ(settings.shareToken, "Rb7KmN2qWc5TfYe");
    EXPECT_TRUE(settings.miniProgramCookie.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DeploymentSettingsTest, SaveAndLoadKeepEveryValueAndTheSecretsPrivate) {
    // The directory "sub" does not exist yet, so saving has to create it.
    const fs::path file = dir_ / "sub" / "deployment.ini";
    DeploymentSettings settings;
    settings.miniProgramHost = "mini.test";
    settings.appHost = "app.test";
    settings.merchantHost = "merchant.test";
    settings.loginHost = "login.test";
    settings.shortLinkHost = "short.test";
    settings.miniProgramFrameHost = "frame.test";
    // The entries contain colons and, in the second, a bracketed IPv6 address; the list must come
    // back with the same entries in the same order.
    settings.resolveOverrides = {"mini.test:443:127.0.0.1", "app.test:443:[::1]"};
    settings.caBundle = "/etc/corvanta/sim-ca.pem";
    settings.proxy = "proxy.test:3128";
    settings.proxyUser = "user";
    settings.proxyPassword = "proxy-secret";
    // The value contains "=", ";" and spaces, characters that an INI reader could take for a
    // separator or the start of a comment. It has to come back unchanged.
    settings.miniProgramCookie = "Cookie: sid=kuaishou.wechat.app; userId=42";
    settings.shelfSignature = std::string(56, 'a');
    settings.shareToken = "";
    // Zero is a valid pause and must not be mistaken for an unset one, which would load as 3000.
    settings.shelfPagePauseMs = 0;
    settings.analysisPauseMs = 250;
    settings.maxResponseBytes = 4096;
    settings.requestDeadlineMs = 1500;
    std::string error;
    ASSERT_TRUE(SaveDeploymentSettings(settings, file, &error)) << error;

    const DeploymentSettings loaded = LoadDeploymentSettings(file);
    EXPECT_TRUE(loaded.IsConfigured());
    EXPECT_EQ(loaded.miniProgramFrameHost, "frame.test");
    EXPECT_EQ(loaded.resolveOverrides, settings.resolveOverrides);
    EXPECT_EQ(loaded.caBundle, settings.caBundle);
    EXPECT_EQ(loaded.proxyUser, "user");
    EXPECT_EQ(loaded.proxyPassword, "proxy-secret");
    EXPECT_EQ(loaded.miniProgramCookie, settings.miniProgramCookie);
    EXPECT_EQ(loaded.shelfSignature, settings.shelfSignature);
    EXPECT_EQ(loaded.shareToken, "");  // cleared on purpose, not the default
    EXPECT_EQ(loaded.shelfPagePauseMs, 0);
    EXPECT_EQ(loaded.analysisPauseMs, 250);
    EXPECT_EQ(loaded.credentialsProblem, "");

    // The secrets are only in the private file.
    std::string hosts;
    // The raw text is searched because the loaded object joins both files and cannot show which of
    // them held a value.
    ASSERT_TRUE(ReadWholeFile(file, hosts));
    EXPECT_EQ(hosts.find("proxy-secret"), std::string::npos);
    EXPECT_EQ(hosts.find("sid="), std::string::npos);
    EXPECT_TRUE(test::IsOwnerOnly(SecretsPathFor(file)));

    // Network() has to pass on values from both files: the proxy password from the private one,
    // the overrides and limits from the other.
    const NetworkSettings network = loaded.Network();
    EXPECT_EQ(network.proxyPassword, "proxy-secret");
    EXPECT_EQ(network.resolveOverrides, settings.resolveOverrides);
    EXPECT_EQ(network.maxResponseBytes, 4096);
    EXPECT_EQ(network.requestDeadlineMs, 1500);
}

TEST_F(DeploymentSettingsTest, BadLimitsFallBackWithAWarning) {
    const fs::path file = dir_ / "deployment.ini";
    // The two limits fail in different ways: zero is a readable number but not accepted, and the
    // twenty-digit number does not fit into 64 bits. Each one adds its own warning.
    Write(file, "[network]\nmax_response_bytes=0\nrequest_deadline_ms=99999999999999999999\n");
    std::vector<std::string> warnings;
    const DeploymentSettings settings = LoadDeploymentSettings(file, &warnings);
    EXPECT_EQ(settings.maxResponseBytes, 64 * 1024 * 1024);
    EXPECT_EQ(settings.requestDeadlineMs, 60000);
    EXPECT_EQ(warnings.size(), 2U);
}

// A configured deployment without usable secrets says so once, at loading, without a value.
TEST_F(DeploymentSettingsTest, MissingOrUnreadableSecretsAreNamed) {
    const fs::path file = dir_ / "deployment.ini";
    // The hosts are filled in because an unconfigured deployment loads without a warning even when
    // its secrets are missing, as the first test shows.
    Write(file,
          "[hosts]\nMiniProgramHost=a\nAppHost=b\nMerchantHost=c\nLoginHost=d\nShortLinkHost=e\n"
          "MiniProgramFrameHost=f\n");
    const fs::path secrets = SecretsPathFor(file);
    // The cases share one path and must run in this order: no file at first, then a directory
    // where the file should be, then a readable file that has a proxy password but no cookie.
    const struct {
        std::function<void()> arrange;
        const char* problem;
    } cases[] = {
        {[] {}, "缺少secrets.ini"},
        {[&] { fs::create_directories(secrets); }, "无法读取secrets.ini"},
        {[&] {
             // The directory made by the previous case has to go first, or no file could be
             // created under that name.
             fs::remove_all(secrets);
             Write(secrets, "[secrets]\nproxy_password=hidden-value\n");
             // A secrets file that others can read brings a warning of its own, which would break
             // the count of one below.
             KeepOwnerOnly(secrets, nullptr);
         },
         "secrets.ini未设置小程序凭据"},
    };
    for (const auto& c : cases) {
        c.arrange();
        std::vector<std::string> warnings;
        const DeploymentSettings settings = LoadDeploymentSettings(file, &warnings);
        EXPECT_EQ(settings.credentialsProblem, c.problem);
        // This has to stop the test on failure, since warnings[0] is read next.
        ASSERT_EQ(warnings.size(), 1U) << c.problem;
        EXPECT_NE(warnings[0].find("secrets.ini"), std::string::npos);
        EXPECT_EQ(warnings[0].find("hidden-value"), std::string::npos);
    }
}

TEST_F(DeploymentSettingsTest, SecretsReadableByOthersAreMadePrivateWithoutShowingThem) {
    const fs::path file = dir_ / "deployment.ini";
    const fs::path secrets = SecretsPathFor(file);
    // Only the first "=" separates name and value, so the cookie keeps its own "=", and the
    // carriage return at the line end must not become part of it.
    Write(secrets, "[secrets]\r\nmini_program_cookie=sid=top-secret\r\n");
    ASSERT_TRUE(test::OpenToOthers(secrets));
    std::vector<std::string> warnings;
    const DeploymentSettings settings = LoadDeploymentSettings(file, &warnings);
    EXPECT_EQ(settings.miniProgramCookie, "sid=top-secret");
    // With no hosts set, missing credentials are not reported, so the one warning is about the
    // access rights.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].find("top-secret"), std::string::npos);
    EXPECT_TRUE(test::IsOwnerOnly(secrets));
}

TEST_F(DeploymentSettingsTest, BadPausesFallBackWithAWarning) {
    const fs::path file = dir_ / "deployment.ini";
    // A negative number and a word each fall back to their default with one warning, while the
    // spaces around the host are trimmed without any.
    Write(file, "; comment kept\n[pauses]\nshelf_page_ms=-5\nanalysis_ms=fast\n[hosts]\nAppHost= app.test \n");
    std::vector<std::string> warnings;
    DeploymentSettings settings = LoadDeploymentSettings(file, &warnings);
    EXPECT_EQ(settings.shelfPagePauseMs, 3000);
    EXPECT_EQ(settings.analysisPauseMs, 1000);
    EXPECT_EQ(settings.appHost, "app.test");
    EXPECT_EQ(warnings.size(), 2U);

    // A rewrite keeps the user's comment.
    settings.loginHost = "login.test";
    ASSERT_TRUE(SaveDeploymentSettings(settings, file));
    std::string text;
    ASSERT_TRUE(ReadWholeFile(file, text));
    EXPECT_NE(text.find("; comment kept"), std::string::npos);
    EXPECT_EQ(LoadDeploymentSettings(file).loginHost, "login.test");
}

TEST_F(DeploymentSettingsTest, SaveIntoAnUnwritablePlaceFailsWithAReason) {
    // An ordinary file stands where a directory is needed. This fails for every user, whereas a
    // write-protected directory would not stop root.
    const fs::path blocker = dir_ / "file";
    Write(blocker, "x");
    std::string error;
    EXPECT_FALSE(SaveDeploymentSettings(DeploymentSettings{}, blocker / "deployment.ini", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace corvanta
