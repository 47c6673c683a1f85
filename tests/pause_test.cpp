// The pause's prompt line in process: a notice holds it as it is from
// before it is written until after, so that a key arriving meanwhile can
// never end the line between the two and leave a prompt after its end.
#include "input.h"
#include "pause.h"
#include "process_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sys/syscall.h>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <future>
#include <thread>
#include <unistd.h>

namespace {

// Points a standard descriptor at one end of a new pipe while it lives.
class PipedStream {
public:
    PipedStream(int stream, bool programReads) : stream(stream), saved(dup(stream))
    {
        if (pipe(ends) != 0)
            return;
        dup2(ends[programReads ? 0 : 1], stream);
        close(ends[programReads ? 0 : 1]);
        ours = ends[programReads ? 1 : 0];
    }
    ~PipedStream()
    {
        dup2(saved, stream);
        close(saved);
        close(ours);
    }
    int ours = -1;  // the test's end

private:
    int stream, saved;
    int ends[2] = {-1, -1};
};

TEST(PauseLine, ANoticeHoldsThePromptLineUntilItHasBeenWritten)
{
    std::fflush(stdout);
    std::string printed;
    {
        PipedStream output(STDOUT_FILENO, false);
        PipedStream input(STDIN_FILENO, true);
        ASSERT_EQ(write(input.ours, "k", 1), 1);  // the key is there at once

        // A notice on another thread, held while it is written.
        std::promise<void> noticeBegun, noticeMayEnd;
        std::future<void> mayEnd = noticeMayEnd.get_future();
        struct Held {
            std::promise<void> &begun;
            std::future<void> &mayEnd;
        } held{noticeBegun, mayEnd};
        std::thread notice([&held] {
            aroundNotice(
                [](void *writing) {
                    Held &notice = *static_cast<Held *>(writing);
                    notice.begun.set_value();
                    notice.mayEnd.wait();
                },
                &held);
        });
        noticeBegun.get_future().wait();
        std::atomic<pid_t> pausing{0};
        std::thread pause([&pausing] {
            pausing = pid_t(syscall(SYS_gettid));
            pauseForKey();
        });
        for (int waited = 0; waited < 5000 && pausing == 0; ++waited)
            std::this_thread::yield();
        // The pause waits for the prompt line's lock, the key already there.
        EXPECT_TRUE(sleepsInCall(getpid(), pausing, {SYS_futex}, 5000));
        fcntl(output.ours, F_SETFL, O_NONBLOCK);
        char early[64];
        ssize_t duringNotice = read(output.ours, early, sizeof early);
        noticeMayEnd.set_value();
        notice.join();
        pause.join();
        std::fflush(stdout);
        EXPECT_LE(duringNotice, 0) << "the pause went on while a notice was written";

        char rest[256];  // all written by now; the descriptor stays non-blocking
        for (ssize_t got; (got = read(output.ours, rest, sizeof rest)) > 0;)
            printed.append(rest, std::size_t(got));
    }
    EXPECT_EQ(printed, "Press any key to continue . . . \n");
}

}  // namespace

namespace {

TEST(InputByte, ADescriptorLeftNonBlockingIsWaitedForAsAnyOther)
{
    // Another user of the pipe may have left it non-blocking: the byte that
    // comes later is still waited for, and the end of input is still the end.
    for (bool nonBlocking : {false, true}) {
        SCOPED_TRACE(nonBlocking ? "non-blocking" : "blocking");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        if (nonBlocking)
            fcntl(ends[0], F_SETFL, O_NONBLOCK);
        // The byte is written once the reader sleeps in a call, as a
        // reader that spins never does.
        const pid_t reader = pid_t(syscall(SYS_gettid));
        std::thread writer([&ends, reader] {
            EXPECT_TRUE(sleepsInCall(getpid(), reader, readWaitCalls, 5000));
            EXPECT_EQ(write(ends[1], "k", 1), 1);
            close(ends[1]);
        });
        unsigned char byte = 0;
        EXPECT_EQ(readInputByte(byte, -1, -1, ends[0]), InputRead::byte);
        EXPECT_EQ(byte, 'k');
        EXPECT_EQ(readInputByte(byte, -1, -1, ends[0]), InputRead::end);
        writer.join();
        close(ends[0]);
    }
}

}  // namespace
