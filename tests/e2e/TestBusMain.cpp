// The main of the tests against the test time service: they run only on its private bus.
#include "tests/e2e/TestTimeService.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const char* bus = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    const char* testService = std::getenv("HORAVELL_TEST_TIME_SERVICE");
    if (bus == nullptr || testService == nullptr || std::string(bus) != testService) {
        std::fprintf(stderr, "These tests talk to the test time service only: run them through "
                             "tests/e2e/with_test_bus.py.\n");
        return 1;
    }
    horavell::test::g_busAddress = bus;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
