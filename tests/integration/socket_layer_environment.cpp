#include "net/SocketLayer.h"

#include <gtest/gtest.h>

namespace {

// The engine's sockets are set up once per process, as the programs do at their start: without it a
// write to a connection the peer has closed (a TLS record to a server that refused the data
// connection) ends the whole test process with SIGPIPE instead of failing the one transfer.
class CSocketLayerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(InitSocketLayer()); }
};

[[maybe_unused]] ::testing::Environment* const g_pSocketLayer =
    ::testing::AddGlobalTestEnvironment(new CSocketLayerEnvironment);

} // namespace
