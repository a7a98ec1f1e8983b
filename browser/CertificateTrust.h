#pragma once
// Whether a certificate chain the engine refused leads to one CA that this run trusts (the
// simulator's, in demo mode and tests). Never "accept all": the leaf must be issued by that CA,
// be valid now and name the host.
#include <string>
#include <vector>

namespace corvanta {

// `chainDer`: the server's chain, leaf first, each certificate DER encoded. `caPem`: the one
// trusted root. False on any doubt (empty chain, unreadable CA, another issuer, wrong host).
bool ChainLeadsToRoot(const std::vector<std::string>& chainDer, const std::string& caPem, const std::string& host);

}  // namespace corvanta
