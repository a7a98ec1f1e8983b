// corvanta-test-peers: the HTTPS peers of the request tests as a Linux process of their own,
// for test programs that cannot start them (the Windows build, run under Wine). Writes what
// the tests need to the file it is given, then serves until SIGTERM or SIGINT.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/AtomicFile.h"
#include "tests/net/TestPeers.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: corvanta-test-peers ANNOUNCE-FILE\n";
        return 2;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error;
    corvanta::test::InProcessPeers peers;
    if (!peers.Start(&error)) {
        std::cerr << "corvanta-test-peers: " << error << "\n";
        return 1;
    }
    // Written whole or not at all: the fixture waits for the file to appear.
    if (!corvanta::WriteFileAtomically(argv[1], corvanta::test::AnnounceText(peers.Peers()), &error)) {
        std::cerr << "corvanta-test-peers: cannot write " << argv[1] << ": " << error << "\n";
        return 1;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::error_code ignored;
    std::filesystem::remove(argv[1], ignored);
    return 0;
}
