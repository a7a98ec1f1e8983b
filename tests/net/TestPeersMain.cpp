// corvanta-test-peers: the HTTPS peers of the request tests as a Linux process of their own,
// for test programs that cannot start them (the Windows build, run under Wine). Writes what
// the tests need to the file it is given, then serves until SIGTERM or SIGINT.
#include <iostream>
#include <string>

#include "tests/net/AnnounceFile.h"
#include "tests/net/TestPeers.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: corvanta-test-peers ANNOUNCE-FILE\n";
        return 2;
    }
    corvanta::test::BlockStopSignals();

    std::string error;
    corvanta::test::InProcessPeers peers;
    if (!peers.Start(&error)) {
        std::cerr << "corvanta-test-peers: " << error << "\n";
        return 1;
    }
    return corvanta::test::AnnounceAndServe("corvanta-test-peers", argv[1], corvanta::test::AnnounceText(peers.Peers()),
                                            false);
}
