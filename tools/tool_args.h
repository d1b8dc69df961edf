// The command line of the small tools: --help, options that take a value,
// flags and positional arguments, with the same messages in every tool.
#ifndef TOOLS_TOOL_ARGS_H
#define TOOLS_TOOL_ARGS_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace toolargs {

/// What a tool's command line takes besides --help: the options that take
/// the next argument as their value (take returns false for a bad value)
/// and the flags that take none.
struct Options {
  std::vector<std::string> with_value;
  std::function<bool(const std::string& option, const char* value)> take;
  std::vector<std::string> flags;
  std::function<void(const std::string& flag)> set;
};

/// Reads argv into o's setters and positional, naming tool in its
/// messages. Returns 0 to go on, 1 after printing usage for --help or -h,
/// 2 after a message for an unknown option, a missing or bad value, or a
/// count of positional arguments other than want (described by what, as in
/// "expected DIR and NAME").
inline int parse(const char* tool, const char* usage, int argc, char** argv,
                 const Options& o, size_t want, const char* what,
                 std::vector<std::string>* positional) {
  auto among = [](const std::vector<std::string>& names, const std::string& a) {
    for (const std::string& n : names)
      if (n == a) return true;
    return false;
  };
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 1;
    }
    if (among(o.flags, a)) {
      o.set(a);
    } else if (among(o.with_value, a) && i + 1 < argc) {
      const char* v = argv[++i];
      if (!o.take(a, v)) {
        std::printf("%s: bad value '%s' for %s\n", tool, v, a.c_str());
        return 2;
      }
    } else if (!a.empty() && a[0] == '-') {
      std::printf("%s: unknown option or missing value '%s'\n", tool,
                  a.c_str());
      return 2;
    } else {
      positional->push_back(a);
    }
  }
  if (positional->size() != want) {
    std::printf("%s: expected %s, got %zu arguments\n", tool, what,
                positional->size());
    return 2;
  }
  return 0;
}

/// main's answer to parse's result: -1 to go on, else the exit status
/// (0 after --help; 2 after a bad command line, with a pointer to --help).
inline int exitStatus(const char* tool, int parsed) {
  if (parsed == 1) return 0;
  if (parsed == 2) {
    std::printf("Try '%s --help'.\n", tool);
    return 2;
  }
  return -1;
}

}  // namespace toolargs

#endif  // TOOLS_TOOL_ARGS_H
