#pragma once

#include "tests/support/FakeClock.h"
#include "tests/support/FakeClockRemedies.h"
#include "tests/support/FakeHelp.h"
#include "tests/support/FakeInstance.h"
#include "tests/support/FakeLocale.h"
#include "tests/support/FakeProfileStore.h"
#include "tests/support/FakeShell.h"
#include "tests/support/FakeThreadSignal.h"
#include "tests/support/FakeTimeServer.h"
#include "ui/Ports.h"

namespace horavell::test {

// Every port the program runs on, as fakes, bundled as the program takes them. A test holds it
// as a base, so that the ports outlive the application, whose windows use them until they are
// gone.
struct FakePorts {
    FakeClock clock;
    FakeProfileStore store;
    FakeLocale locale;
    FakeProgramFiles programFiles;
    FakeShell shell;
    FakeOsVersion osVersion;
    FakeHelp help;
    FakeClockRemedies remedies;
    FakeInstance instance;
    FakeTimeServer timeServers;
    FakeThreadSignal saveSignal;
    Ports ports{clock, store,    locale,   programFiles, shell,     osVersion,
                help,  remedies, instance, timeServers,  saveSignal};
};

} // namespace horavell::test
