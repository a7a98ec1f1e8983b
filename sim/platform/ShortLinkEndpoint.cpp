// Short share links: each code redirects to the sharer's profile page, whose query carries the
// user id as "shareObjectId".
#include "sim/platform/PlatformContext.h"
#include "sim/platform/SimRandom.h"

namespace corvanta::sim {

void RouteShortLinks(SimServer& server, const PlatformContext& context) {
    for (const ShortLinkInfo& link : context.shortLinks) {
        const std::uint64_t shareId = 17'000'000'000'000ULL + Mix(HashText(link.code)) % 1'000'000'000'000ULL;
        std::string location =
            "/fw/user/" + link.userId +
            "?fid=0&cc=share_copylink&followRefer=151&shareMethod=TOKEN&kpn=KUAISHOU&subBiz=PROFILE&shareId=" +
            std::to_string(shareId) + "&shareToken=X" + link.code +
            "&shareMode=APP&originShareId=" + std::to_string(shareId);
        if (link.idIsLastKey) {
            location += "&shareObjectId=" + link.userId;
        } else {
            location += "&shareObjectId=" + link.userId + "&timestamp=1702435200000";
        }
        server.Route(context.hosts.shortLink, "GET", "/" + link.code, [location, &context](const SimRequest& request) {
            return SimResponse::Redirect("https://" + context.hosts.app + PortSuffix(request) + location);
        });
    }
    // Any other code falls through to the server's 404: the link does not exist.
}

}  // namespace corvanta::sim
