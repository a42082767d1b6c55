#pragma once

#include "ports/HelpPort.h"

#include <string>
#include <vector>

namespace horavell::test {

// A help viewer that records each file it was asked to open and succeeds unless told to fail.
class FakeHelp : public HelpPort {
public:
    bool fail = false;
    std::vector<std::string> opened;

    bool showContents(const std::string& helpFile) override {
        opened.push_back(helpFile);
        return !fail;
    }
};

} // namespace horavell::test
