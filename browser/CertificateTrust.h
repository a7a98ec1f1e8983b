#pragma once
// Whether a certificate chain the engine refused for its issuer leads to a root that the request
// routine trusts too: the system's own roots or one of the deployment's CA bundle (in demo mode
// and tests, the simulator's CA of the run). Never "accept all": the chain must end at such a
// root, be valid now, be fit for a TLS server and name the host.
#include <string>
#include <vector>

namespace corvanta {

// `chainDer`: the server's chain, leaf first, each certificate DER encoded. `bundlePem`: every
// certificate of the CA bundle, in PEM (empty: the system's roots alone). False on any doubt
// (empty chain, another issuer, wrong host, a weak key or signature).
bool ChainLeadsToTrustedRoot(const std::vector<std::string>& chainDer, const std::string& bundlePem,
                             const std::string& host);

}  // namespace corvanta
