/*
 * Assembles the simulated platform behind an opaque Impl: a context with the shared data, the
 * merchant console and the HTTPS server. The Impl constructor registers the routes, so they are in
 * place before Start can be called. Most Simulator methods forward to one of the three parts, and
 * tests change live state through the same objects the request handlers read. URLs and override
 * lists are built from the server's current port on each call.
 */
#include "sim/platform/Simulator.h"

#include "sim/platform/MerchantConsole.h"
#include "sim/platform/PlatformContext.h"

namespace corvanta::sim {

const std::string& HostNames::Of(HostRole role) const {
    switch (role) {
        case HostRole::MiniProgram:
            return miniProgram;
        case HostRole::App:
            return app;
        case HostRole::Merchant:
            return merchant;
        case HostRole::Login:
            return login;
        case HostRole::ShortLink:
            return shortLink;
        case HostRole::MiniProgramFrame:
            return miniProgramFrame;
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new role lacks a branch.
    return miniProgram;
}

// The certificate names and both override lists are built from this list, so a host left out here
// would miss all three.
std::vector<std::string> HostNames::All() const {
    return {miniProgram, app, merchant, login, shortLink, miniProgramFrame};
}

namespace {

// The private host is added here and not in HostNames::All, so it is named in the certificate but
// appears in neither override list.
std::vector<std::string> CertificateNames(const SimulatorOptions& options) {
    std::vector<std::string> names = options.hosts.All();
    if (!options.privateHost.empty()) names.push_back(options.privateHost);
    return names;
}

}  // namespace

// Members are built in declaration order and destroyed in reverse. The console needs the context,
// and the server's handlers refer to the context, so the context must stay first and the server
// last.
struct Simulator::Impl {
    PlatformContext context;
    MerchantConsole console;
    SimServer server;

    explicit Impl(const SimulatorOptions& options)
        : context(options.hosts, options.seed, options.shopCount),
          console(context, options.seed),
          server(ServerOptions{.stateDir = options.stateDir,
                               .port = options.port,
                               .certificateNames = CertificateNames(options),
                               .expiredCertificate = options.expiredCertificate,
                               .privateHost = options.privateHost}) {
        RouteMiniProgram(server, context);
        RouteSelectionPool(server, context);
        RouteShortLinks(server, context);
        RouteBrowserTestPages(server, context);
        console.Route(server);
        // The mini-program frame host only ever appears in a Referer; it serves an empty page.
        server.Route(context.hosts.miniProgramFrame, "GET", "/wx79a83b1a1e8a7978/641/page-frame.html",
                     [](const SimRequest&) { return SimResponse::Html("<!DOCTYPE html><html><body></body></html>"); });
    }
};

Simulator::Simulator(SimulatorOptions options) : impl_(std::make_unique<Impl>(options)) {}
// Stops the server while impl_, with the state its handlers use, is still whole.
Simulator::~Simulator() { Stop(); }

bool Simulator::Start(std::string* error) { return impl_->server.Start(error); }
void Simulator::Stop() { impl_->server.Stop(); }
std::uint16_t Simulator::Port() const { return impl_->server.Port(); }
const HostNames& Simulator::Hosts() const { return impl_->context.hosts; }
std::filesystem::path Simulator::CaFile() const { return impl_->server.CaFile(); }

std::vector<std::string> Simulator::ResolveOverrides() const {
    std::vector<std::string> lines;
    for (const std::string& host : Hosts().All()) lines.push_back(impl_->server.ResolveOverride(host));
    return lines;
}

std::vector<std::string> Simulator::ConnectOverrides() const {
    std::vector<std::string> lines;
    for (const std::string& host : Hosts().All()) lines.push_back(host + ":443:127.0.0.1:" + std::to_string(Port()));
    return lines;
}

std::string Simulator::HostAndPort(HostRole role) const {
    // On port 8443 the Login role gives "login.sim.corvanta.test:8443". On 443 the bare name is
    // enough, as that is the HTTPS default.
    return Port() == 443 ? Hosts().Of(role) : Hosts().Of(role) + ":" + std::to_string(Port());
}

std::string Simulator::BaseUrl(HostRole role) const { return "https://" + HostAndPort(role); }
const Credentials& Simulator::Creds() const { return impl_->context.creds; }
SimServer& Simulator::Server() { return impl_->server; }
const Catalog& Simulator::Goods() const { return impl_->context.catalog; }
const std::vector<ShortLinkInfo>& Simulator::ShortLinks() const { return impl_->context.shortLinks; }
const Shop& Simulator::MerchantShop() const { return impl_->console.OwnShop(); }

std::string Simulator::MerchantLogin() {
    std::string cookieText;
    for (const std::string& line : impl_->console.OpenSession()) {
        if (!cookieText.empty()) cookieText += "; ";
        // Cuts each line at its first ';' to drop the cookie attributes: "a=1; Path=/" and "b=2;
        // Secure" become "a=1; b=2". A line without ';' is kept whole, because find then returns
        // npos.
        cookieText += line.substr(0, line.find(';'));
    }
    return cookieText;
}

void Simulator::ExpireMerchantSessions() { impl_->console.ExpireSessions(); }
void Simulator::ExpireMerchantSessionsAfter(int requests) { impl_->console.ExpireSessionsAfter(requests); }
// Sets the flag that QueryItemList checks. No Simulator method clears it again.
void Simulator::ExpirePoolToken() { impl_->context.poolTokenExpired = true; }
std::vector<FlashSaleInfo> Simulator::FlashSales() const { return impl_->console.FlashSales(); }
void Simulator::AddRunningFlashSales(int count) { impl_->console.AddRunningFlashSales(count); }
void Simulator::ClearFlashSales() { impl_->console.ClearFlashSales(); }
std::optional<Product> Simulator::MerchantProduct(int index) const { return impl_->console.OwnProduct(index); }

}  // namespace corvanta::sim
