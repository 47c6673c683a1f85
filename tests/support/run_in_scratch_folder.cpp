// Runs a test program inside a fresh temporary folder, removed at the end,
// so that the pictures its off-screen windows leave behind go nowhere.
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

class ScratchDirectory : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder = std::make_unique<ScratchFolder>();
        ASSERT_EQ(chdir(folder->path().c_str()), 0);
    }

    // The folder goes while it is still the working folder: a window that a
    // failed test left open, closed when the program ends, then has nowhere
    // to keep its picture, and nothing is left to change another test.
    void TearDown() override { folder.reset(); }

private:
    std::unique_ptr<ScratchFolder> folder;
};

const auto *registered = ::testing::AddGlobalTestEnvironment(new ScratchDirectory);

}  // namespace
