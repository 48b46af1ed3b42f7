#pragma once
// The program as a child process: started with a chosen environment (variables set or removed),
// working folder and output files, waited for with a limit, signalled; and an Xvfb of the test's
// own on a free display number for the runs that need a desktop.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace reliability {

using namespace std::chrono_literals;

inline std::string ProgramPath() { return std::string(QUELLORIN_BUILD_DIR) + "/quellorin"; }

inline bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder under /tmp, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    char name[] = "/tmp/quellorin-reliability-XXXXXX";
    path_ = ::mkdtemp(name) ? name : "";
    if (!path_.empty()) ::chmod(path_.c_str(), 0755);
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    const std::string command =
        "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) {
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct ChildOptions {
  std::vector<std::string> set;     // NAME=VALUE, replacing any inherited NAME
  std::vector<std::string> remove;  // NAMEs not passed on
  std::string folder;               // working folder; empty: the test's own
  std::string out, err;             // files for standard output and error; empty: /dev/null
  bool asNobody = false;  // drop to user and group 65534 (for permission faults under root)
};

class Child {
 public:
  Child(std::vector<std::string> args, const ChildOptions& options) {
    if (options.asNobody && ::geteuid() == 0)
      args.insert(args.begin(),
                  {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool drop = false;
      for (const std::string& r : options.remove) drop = drop || r == name;
      for (const std::string& s : options.set) drop = drop || s.substr(0, s.find('=')) == name;
      if (!drop) env.push_back(entry);
    }
    for (const std::string& s : options.set) env.push_back(s);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1,
                                     options.out.empty() ? "/dev/null" : options.out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2,
                                     options.err.empty() ? "/dev/null" : options.err.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!options.folder.empty())
      posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    // The child gets default signal handling whatever the test runner inherited.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
      pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && code_ == kRunning) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Started() const { return pid_ > 0; }
  // The exit code (128 + signal when killed) once it ends within the limit; kRunning otherwise.
  int WaitFor(std::chrono::milliseconds limit) {
    if (code_ != kRunning || pid_ <= 0) return code_;
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return code_;
      }
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return kRunning;
  }
  bool Running() { return WaitFor(0ms) == kRunning; }
  void Signal(int signal) {
    if (pid_ > 0 && code_ == kRunning) ::kill(pid_, signal);
  }

  static constexpr int kRunning = -1;

 private:
  pid_t pid_ = -1;
  int code_ = kRunning;
};

// One Xvfb for the whole test program, on a display number the server picks itself (-displayfd):
// two test programs starting at once never end up sharing one server, where each would take the
// other's windows for a second instance. Empty when none could start.
inline std::string XDisplay() {
  static std::string display;
  static Child* server = nullptr;
  static bool tried = false;
  if (tried) return display;
  tried = true;
  if (::access("/usr/bin/Xvfb", X_OK) != 0) return display;
  int fds[2];
  if (::pipe(fds) != 0) return display;
  ChildOptions options;
  auto* candidate = new Child({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                               "1024x768x24", "-nolisten", "tcp"},
                              options);
  ::close(fds[1]);
  // The server writes its display number and a newline once it accepts connections.
  std::string number;
  const auto end = std::chrono::steady_clock::now() + 10s;
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  while (candidate->Running() && std::chrono::steady_clock::now() < end &&
         number.find('\n') == std::string::npos) {
    char c;
    ssize_t got = ::read(fds[0], &c, 1);
    if (got == 1) {
      number += c;
    } else if (got == 0) {
      break;
    } else {
      std::this_thread::sleep_for(20ms);
    }
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos || !candidate->Running()) {
    delete candidate;
    return display;
  }
  number.pop_back();
  display = ":" + number;
  server = candidate;
  std::atexit([] { delete server; });
  return display;
}

}  // namespace reliability
