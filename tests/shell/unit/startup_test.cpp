// The three ways start-up ends with status 101, each with its report.
#include <gtest/gtest.h>

#include <cerrno>

#include "src/main/startup.hpp"

using namespace penmoor;
using ::testing::ExitedWithCode;

namespace {

// EXPECT_EXIT needs the child process to end, so the status start returns is made the exit status.
int run_and_exit(Startup s) { std::exit(start(std::move(s))); }

}  // namespace

TEST(StartupDeathTest, NoContextThreadMeansStatus101) {
  Startup s;
  size_t seen_stack = 0;
  // Stands in for pthread_create and, like it, returns the error number instead of setting errno.
  // The stack size is checked in here because the death test runs in a child process, whose
  // variables the parent never sees; abort ends the child by a signal, which fails the match on
  // status 101.
  s.spawn = [&](pthread_t*, const pthread_attr_t* attr, void* (*)(void*), void*) {
    pthread_attr_getstacksize(attr, &seen_stack);
    if (seen_stack != kContextStackBytes) std::abort();
    return EAGAIN;
  };
  EXPECT_EXIT(run_and_exit(s), ExitedWithCode(101),
              "unable to create thread with 8MiB stack: Resource temporarily unavailable");
}

TEST(StartupDeathTest, AContextThatCannotBeBuiltStopsBeforeAnyWindow) {
  Startup s;
  s.source.version = "0.4";
  // Aborts if it is reached, so exit status 101 also proves that the shell is never built after
  // the context fails.
  s.build = [](ShellBuilder&) -> Result<std::unique_ptr<Shell>> { std::abort(); };
  EXPECT_EXIT(run_and_exit(s), ExitedWithCode(101),
              "thread 'app-context' failed: invalid version \"0.4\"\n"
              "error: the generated application context failed while it was being created\n");
}

TEST(StartupDeathTest, AShellThatCannotBeBuiltReportsTheError) {
  Startup s;
  s.build = [](ShellBuilder&) -> Result<std::unique_ptr<Shell>> { return fail("cannot open a display"); };
  EXPECT_EXIT(run_and_exit(s), ExitedWithCode(101), "error while running Penmoor: cannot open a display");
}

// Runs in the test's own process, so what the two hooks record can be read afterwards. The spawn
// hook makes a real thread, and the build hook fails on purpose so that start returns instead of
// running a shell.
TEST(Startup, TheContextIsBuiltOnAThreadOfItsOwnWithAnEightMebibyteStack) {
  Startup s;
  size_t stack = 0;
  pthread_t context_thread{};
  bool built_on_main_thread = false;
  pthread_t main_thread = pthread_self();
  s.spawn = [&](pthread_t* t, const pthread_attr_t* attr, void* (*fn)(void*), void* arg) {
    pthread_attr_getstacksize(attr, &stack);
    int rc = pthread_create(t, attr, fn, arg);
    context_thread = *t;
    return rc;
  };
  s.build = [&](ShellBuilder&) -> Result<std::unique_ptr<Shell>> {
    built_on_main_thread = pthread_equal(main_thread, pthread_self());
    return fail("stop here");
  };
  // The deliberate failure prints a report; it is captured and dropped to keep it out of the test
  // output.
  testing::internal::CaptureStderr();
  EXPECT_EQ(start(s), kFatalStatus);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(stack, 8u * 1024 * 1024);
  EXPECT_FALSE(pthread_equal(context_thread, main_thread));
  EXPECT_TRUE(built_on_main_thread);
}
