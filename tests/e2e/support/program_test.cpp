/*
 * A gtest fixture that starts runs of the program on the fixture's display and keeps each alive
 * until the test ends; after a failure it saves each run's last screenshot as a PPM and prints
 * what each run wrote. The helpers that take no window act on program_, which stays null until
 * launch succeeds, so launch must come first.
 */
#include "support/program_test.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <utility>

namespace e2e {

void ProgramTest::TearDown() {
    if (!HasFailure()) {
        return;
    }
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string test_name = std::string(test->test_suite_name()) + "." + test->name();
    for (auto& [label, program] : runs_) {
        // One run keeps the test's name alone; several are told apart by their labels.
        const std::string name = runs_.size() == 1 ? test_name : test_name + "." + label;
        if (const auto& shot = program->last_shot()) {
            // For test Suite.Name with runs labelled host and guest this gives Suite.Name.host.ppm
            // and Suite.Name.guest.ppm.
            std::string file = name + ".ppm";
            // Parameterised tests carry slashes in their names.
            std::replace(file.begin(), file.end(), '/', '_');
            const auto path = std::filesystem::path(testing::TempDir()) / file;
            // A file that cannot be written is passed over silently; the run's output is printed
            // either way.
            if (write_ppm(*shot, path)) {
                std::cerr << "last screenshot of " << label << ": " << path.string() << '\n';
            }
        }
        // Its output is complete only once it has ended.
        program->process().stop(std::chrono::seconds(2));
        std::cerr << label << " output:\n"
                  << program->process().output() << label << " errors:\n"
                  << program->process().errors();
    }
}

tl::expected<ProgramWindow*, std::string> ProgramTest::start_program(std::string label,
                                                                     const Environment& extra) {
    auto program = ProgramWindow::launch(server_->display(), extra, window_bound);
    if (!program) {
        return tl::unexpected(label + ": " + program.error());
    }
    // Each program sits in its own heap block, so the pointer returned stays valid when runs_
    // grows.
    runs_.push_back(Run{std::move(label), std::make_unique<ProgramWindow>(std::move(*program))});
    return runs_.back().program.get();
}

tl::expected<void, std::string> ProgramTest::launch(const Environment& extra) {
    // With this as the only run, the label is left out of saved file names.
    auto program = start_program("program", extra);
    if (!program) {
        return tl::unexpected(program.error());
    }
    program_ = *program;
    return {};
}

std::optional<Screenshot> ProgramTest::wait_for(const std::function<bool(const Screenshot&)>& shows,
                                                std::chrono::milliseconds bound) {
    return program_->wait_for(shows, bound);
}

void ProgramTest::click(int x, int y) {
    const auto clicked = program_->click(x, y);
    // ASSERT_TRUE returns only from this helper; a caller that must stop after a failed click has
    // to check HasFatalFailure itself.
    ASSERT_TRUE(clicked) << clicked.error();
}

void ProgramTest::click(const PixelRect& target) {
    click(*program_, target);
}

void ProgramTest::click(ProgramWindow& program, const PixelRect& target) {
    const auto clicked = program.click(target);
    ASSERT_TRUE(clicked) << clicked.error();
}

} // namespace e2e
