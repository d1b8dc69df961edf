// The shared test helpers themselves: every test that writes files, reads
// output or starts a program relies on them, so a helper that silently
// lost output or left directories behind would hide faults elsewhere.
#include "test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The path is copied out of the inner block because the checks after it need the name once both
// destructors have run.
TEST(ScratchDir, IsAFreshDirectoryRemovedWithAllItHolds) {
  std::string path;
  {
    const ScratchDir dir("support_test");
    path = dir.path();
    ASSERT_FALSE(path.empty());
    struct stat st;
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_NE(std::string::npos, path.find("/support_test_")) << path;
    EXPECT_EQ(path + "/", dir.withSlash());
    EXPECT_EQ(path + "/a.txt", dir.file("a.txt"));
    // Something to remove below it: a subdirectory, a file, a link.
    ASSERT_EQ(0, mkdir(dir.file("sub").c_str(), 0755));
    ASSERT_TRUE(writeFile(dir.file("sub/a.txt"), "a"));
    ASSERT_EQ(0, symlink("/", dir.file("root").c_str()));
    // Another one is another directory.
    const ScratchDir other("support_test");
    EXPECT_NE(path, other.path());
  }
  EXPECT_FALSE(pathExists(path)) << path;
  EXPECT_TRUE(pathExists("/"));  // the link was removed, not followed
}

TEST(ScratchDir, IsMadeUnderTmpdir) {
  const ScratchDir outer("support_test");
  ASSERT_FALSE(outer.path().empty());
  const char* old = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer getenv returned. The pointer itself is
  // later only compared with null, to tell an unset TMPDIR from an empty one.
  const std::string saved = old != nullptr ? old : "";
  setenv("TMPDIR", outer.path().c_str(), 1);
  const ScratchDir inner("inner");
  if (old != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // TMPDIR is already restored here, so a failure cannot leak the changed value into later tests.
  EXPECT_EQ(0u, inner.path().rfind(outer.path() + "/inner_", 0))
      << inner.path();
}

TEST(ScratchDir, MovingHandsOverTheDirectory) {
  std::string path;
  {
    ScratchDir to("support_test");
    const std::string replaced = to.path();
    {
      ScratchDir from("support_test");
      path = from.path();
      // Both objects own a directory at this point, so the assignment has to remove the target's
      // old one before taking over the other.
      to = std::move(from);
      EXPECT_TRUE(from.path().empty());
    }
    EXPECT_TRUE(pathExists(path));       // the moved-from one left it alone
    EXPECT_FALSE(pathExists(replaced));  // the one it had is gone
    EXPECT_EQ(path, to.path());
    // Declared last, so destroyed first: it removes the directory, and the emptied object it was
    // moved from must then do nothing.
    const ScratchDir last(std::move(to));
    EXPECT_EQ(path, last.path());
  }
  EXPECT_FALSE(pathExists(path));
}

TEST(Files, WriteReadAndCopyKeepEveryByte) {
  const ScratchDir dir("support_test");
  // The explicit length keeps the NUL. Without it the string would end after the first of its six
  // bytes.
  const std::string bytes("a\0b\r\n\xff", 6);
  ASSERT_TRUE(writeFile(dir.file("f"), bytes));
  EXPECT_EQ(bytes, readFile(dir.file("f")));
  // Five bytes over six: a write that did not truncate would leave the old last byte behind.
  ASSERT_TRUE(writeFile(dir.file("f"), "short"));  // replaced, not appended
  EXPECT_EQ("short", readFile(dir.file("f")));
  ASSERT_TRUE(copyFile(dir.file("f"), dir.file("g"), 0750));
  EXPECT_EQ("short", readFile(dir.file("g")));
  struct stat st;
  ASSERT_EQ(0, stat(dir.file("g").c_str(), &st));
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(0750u, st.st_mode & 07777);
  // What cannot be done says so.
  EXPECT_EQ("", readFile(dir.file("missing")));
  EXPECT_FALSE(writeFile(dir.file("no/such/dir"), "x"));
  EXPECT_FALSE(copyFile(dir.file("missing"), dir.file("h")));
  EXPECT_FALSE(pathExists(dir.file("h")));
}

TEST(Files, SplitLinesDropsTheLineEnds) {
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), splitLines("a\n\nb\n"));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), splitLines("a\nb"));
  EXPECT_TRUE(splitLines("").empty());
}

// The identity of what file descriptor 1 is open on.
std::pair<dev_t, ino_t> stdoutFile() {
  // Device and inode together identify a file, so equal pairs mean the descriptor refers to the
  // same one.
  struct stat st;
  fstat(1, &st);
  return {st.st_dev, st.st_ino};
}

TEST(CaptureStdout, TakesStdioStreamsAndTheDescriptorInOrder) {
  const auto before = stdoutFile();
  const std::string text = captureStdout([] {
    std::printf("printf ");
    std::cout << "cout ";
    // The write below bypasses stdio's buffer, so the earlier text must be flushed first to keep
    // its place. The last printf stays unflushed on purpose: the capture itself has to flush it
    // before putting standard output back.
    std::fflush(stdout);
    if (write(1, "write ", 6) != 6) std::abort();
    std::printf("unflushed");
  });
  EXPECT_EQ("printf cout write unflushed", text);
  EXPECT_EQ(before, stdoutFile());  // standard output is back where it was
  EXPECT_EQ("", captureStdout([] {}));
}

TEST(CaptureStdout, TakesMoreThanAPipeHolds) {
  const std::string line(99, 'x');
  const std::string text = captureStdout([&] {
    // Each line is 99 characters and a newline, so 20000 lines make 2,000,000 bytes. A capture
    // that read a pipe only after the call returned would block forever once the pipe was full.
    for (int i = 0; i < 20000; i++) std::printf("%s\n", line.c_str());
  });
  EXPECT_EQ(20000u * 100, text.size());
}

TEST(CaptureStdout, IsNotCutByAFileSizeLimit) {
  // By default this signal ends the process when a write passes the limit; ignored, the write
  // fails instead.
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit;
  ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old_limit));
  rlimit low = old_limit;
  // Only the soft limit is lowered, so an unprivileged process can raise it again.
  low.rlim_cur = 4;
  std::string text;
  ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &low));
  text = captureStdout([] { std::printf("longer than four bytes\n"); });
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ("longer than four bytes\n", text);
}

TEST(RunCommand, GivesStatusAndOutput) {
  const struct {
    const char* command;
    Stderr err;
    int status, signal;
    const char* output;
    const char* error;
  } kCases[] = {
      {"echo out; echo err >&2; exit 3", Stderr::kWithOutput, 3, 0,
       "out\nerr\n", ""},
      {"echo out; echo err >&2", Stderr::kApart, 0, 0, "out\n", "err\n"},
      {"echo before; kill -TERM $$", Stderr::kWithOutput, 128 + SIGTERM,
       SIGTERM, "before\n", ""},
      // Standard input is empty: nothing waits for a terminal.
      {"cat; echo done", Stderr::kWithOutput, 0, 0, "done\n", ""},
  };
  // In the signal case $$ is the shell's own process ID, so the shell ends itself and the status
  // is 128 + 15 = 143.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.command);
    const CommandResult r = runCommand(c.command, c.err);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.signal, r.signal);
    EXPECT_EQ(c.output, r.output);
    EXPECT_EQ(c.error, r.error);
  }
}

TEST(RunProgram, RunsWithoutAShellInTheGivenDirectory) {
  const ScratchDir dir("support_test");
  // The temporary directory may be reached through symbolic links, and pwd -P prints the path with
  // them resolved.
  char* real = realpath(dir.path().c_str(), nullptr);
  ASSERT_NE(nullptr, real);
  const std::string resolved = real;
  std::free(real);
  CommandResult r = runProgram({"pwd", "-P"}, dir.path());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(resolved + "\n", r.output);
  // Arguments reach the program as they are.
  r = runProgram({"printf", "%s|", "a b", "$HOME", "'"});
  // printf repeats its format for each remaining argument. A shell would have expanded $HOME and
  // choked on the lone quote.
  EXPECT_EQ("a b|$HOME|'|", r.output);
  r = runProgram({"/no/such/program"});
  EXPECT_EQ(127, r.status);
  EXPECT_EQ("cannot start /no/such/program: No such file or directory\n",
            r.output);
  r = runProgram({"pwd"}, dir.file("missing"));
  // A directory that cannot be entered gives 126, which tells it from the 127 of a program that
  // cannot be started.
  EXPECT_EQ(126, r.status);
  EXPECT_NE(std::string::npos, r.output.find(dir.file("missing"))) << r.output;
}

}  // namespace
