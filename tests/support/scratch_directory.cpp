// Runs a test program inside a fresh temporary directory, removed at the
// end, so that the pictures its off-screen windows leave behind go nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class ScratchDirectory : public ::testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/histogram-scratch-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        path = pattern;
        ASSERT_EQ(chdir(path.c_str()), 0);
    }

    void TearDown() override
    {
        if (chdir("/") == 0 && !path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }

private:
    std::string path;
};

const auto *registered = ::testing::AddGlobalTestEnvironment(new ScratchDirectory);

}  // namespace
