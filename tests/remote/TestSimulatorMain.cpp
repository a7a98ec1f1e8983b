// corvanta-test-simulator: the platform simulator as a Linux process of its own, with a control
// channel, for the simulator tests of programs that cannot hold it (the Windows build, run
// under Wine). Writes what the fixtures need to the file it is given (owner-only: it holds the
// credentials and the control key), then serves until SIGTERM or SIGINT.
#include <iostream>
#include <string>

#include "platform/AtomicFile.h"
#include "sim/platform/Simulator.h"
#include "tests/net/AnnounceFile.h"
#include "tests/remote/ControlChannel.h"
#include "tests/remote/SimulatorAnnounce.h"

namespace {

constexpr const char* kControlHost = "control.sim.corvanta.test";

}  // namespace

int main(int argc, char** argv) {
    using namespace corvanta;
    if (argc != 2) {
        std::cerr << "usage: corvanta-test-simulator ANNOUNCE-FILE\n";
        return 2;
    }
    test::BlockStopSignals();

    sim::SimulatorOptions options;
    options.privateHost = kControlHost;
    sim::Simulator simulator(options);
    test::AnnouncedSimulator announced;
    announced.controlHost = kControlHost;
    announced.controlKey = test::NewControlKey();
    test::RouteControlChannel(simulator, announced.controlHost, announced.controlKey);
    std::string error;
    if (!simulator.Start(&error)) {
        std::cerr << "corvanta-test-simulator: " << error << "\n";
        return 1;
    }
    if (!ReadWholeFile(simulator.CaFile(), announced.caPem, &error)) {
        std::cerr << "corvanta-test-simulator: cannot read the CA: " << error << "\n";
        return 1;
    }
    announced.port = simulator.Port();
    announced.seed = simulator.Goods().Seed();
    announced.shopCount = static_cast<int>(simulator.Goods().Shops().size());
    announced.catalogFingerprint = test::CatalogFingerprint(simulator.Goods());
    announced.hosts = simulator.Hosts();
    announced.creds = simulator.Creds();
    announced.shortLinks = simulator.ShortLinks();
    return test::AnnounceAndServe("corvanta-test-simulator", argv[1], test::SimulatorAnnounceText(announced), true);
}
