#pragma once
// An Xvfb of the test binary's own on a free display number, started on first use and stopped
// when the binary ends; child processes started with a chosen environment; X tool output.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xtest {

using namespace std::chrono_literals;

inline bool Exists(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0;
}

inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                   bool quiet = true) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The given variables replace the inherited ones of the same name (the first of two equal
  // names is the one a program reads).
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const std::string& extra : extraEnv) {
      std::size_t eq = extra.find('=');
      if (eq != std::string::npos && entry.compare(0, eq + 1, extra, 0, eq + 1) == 0)
        replaced = true;
    }
    if (!replaced) env.push_back(entry);
  }
  for (const std::string& e : extraEnv) env.push_back(e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // The child dies with the test: a test stopped by its time limit leaves no saver running on.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    if (quiet) {
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 1);
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  return pid > 0 ? pid : -1;
}

// The exit code once the process ends within the limit; -1 while it still runs.
inline int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  do {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (done < 0) return -2;
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < end);
  return -1;
}

inline void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  if (WaitFor(pid, 5s) == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

inline std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

class XServer {
 public:
  // The shared server; its display() is empty when Xvfb could not be started.
  static XServer& Get() {
    static XServer server;
    return server;
  }
  // A server of the caller's own with that screen ("160x120x24"), stopped when it goes.
  // Xvfb picks a free display number itself and writes it to the pipe (-displayfd), so test
  // processes started side by side never share one.
  explicit XServer(const std::string& screen = "1024x768x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = Spawn(
        {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
        {});
    close(fds[1]);
    std::string number;
    struct pollfd wait {
      fds[0], POLLIN, 0
    };
    char c = 0;
    while (pid_ > 0 && poll(&wait, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() { Stop(pid_); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }
  std::string Run(const std::string& tool) const {
    return Capture("DISPLAY=" + display_ + " " + tool + " 2>/dev/null");
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace xtest
