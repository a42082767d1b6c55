// What noting a time check costs the window thread when the settings file already holds many:
// the save of the whole "Time checks" section through the real Linux store (a new file written,
// flushed to the disk and renamed into place), the fit of the drift and the list's texts; and
// what loading such a file costs at start. The file lives in a temporary folder of its own.
//
//   bench_settings [google-benchmark flags]

#include "core/DriftFit.h"
#include "platform/linux/IniFileStore.h"
#include "settings/Settings.h"
#include "tests/support/FakeLocale.h"
#include "tests/support/FakeSettingsHost.h"
#include "ui/TimeChecksText.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

using namespace horavell;

namespace {

constexpr std::int64_t dayMs = 86'400'000;
// 5 March 2026, 10:00 local time, in ms since 30 December 1899.
constexpr std::int64_t march5 = 46'086 * dayMs + 36'000'000;

// `count` checks a day apart on a PC that loses about a second a day, read to the second.
TimeCheckLog checks(std::int64_t count) {
    TimeCheckLog log;
    for (std::int64_t n = 0; n < count; ++n) {
        const std::int64_t trueMs = march5 + n * dayMs;
        log.checks.push_back({trueMs - n * 1000 + (n * 7919) % 1000, trueMs, 13.9 * n});
    }
    log.postedMs = 13.9 * static_cast<double>(count);
    return log;
}

// A program's settings in a folder of its own, removed at the end.
struct Program {
    Program() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "horavell-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        state.ProgramDir = folder + "/";
    }
    ~Program() { std::filesystem::remove_all(folder); }

    std::string folder;
    IniFileStore store;
    test::FakeProgramFiles files;
    CorrectionState state;
    test::FakeSettingsHost host{state};
    Settings settings{store, files};
};

// Note: the save of the section the check joined.
void noteSave(benchmark::State& run) {
    Program program;
    program.state.TimeChecks = checks(run.range(0));
    program.settings.SaveTimeChecks(program.state, program.host);
    for (auto _ : run)
        program.settings.SaveTimeChecks(program.state, program.host);
}
BENCHMARK(noteSave)->Arg(200)->Arg(3000)->Unit(benchmark::kMillisecond);

// Note: the fit and the list's lines and sentence that the dialog shows again.
void noteShow(benchmark::State& run) {
    const TimeCheckLog log = checks(run.range(0));
    const LocaleSettings locale;
    for (auto _ : run) {
        const std::optional<DriftFit> fit = fitDrift(log.checks);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < log.checks.size(); ++i)
            lines.push_back(checkLine(log.checks[i], fit && fit->farOff[i], locale));
        benchmark::DoNotOptimize(resultSentence(fit, log.checks.size(), locale));
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(noteShow)->Arg(200)->Arg(3000)->Unit(benchmark::kMillisecond);

// The start: every key and the checks read from the file.
void load(benchmark::State& run) {
    Program program;
    program.state.TimeChecks = checks(run.range(0));
    program.settings.SaveTimeChecks(program.state, program.host);
    program.settings.SaveSettings(program.state, program.host);
    for (auto _ : run)
        program.settings.LoadSettings(program.state, program.host);
}
BENCHMARK(load)->Arg(200)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

// Debian builds its google-benchmark without NDEBUG; its checks run between batches of
// iterations, outside the timed loop, which is compiled optimised in this program.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
