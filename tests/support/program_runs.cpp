#include "support/program_runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include "app/quorrand_main.h"
#include "platform/exits.h"
#include "platform/program_runner.h"
#include "util/termination_screens.h"
#include "windows/screen_cells.h"

namespace quorrand::testing {

std::string Repeat(const std::string& glyph, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += glyph;
  return text;
}

void PassAboutPages(HeadlessDevices& devices) {
  devices.Type("  ");
}

int RunQuorrand(HeadlessDevices& devices) {
  return QuorrandMain(devices);
}

int RunBody(HeadlessDevices& devices, StartUp start, const std::function<void()>& body) {
  return RunProgram(devices, [&] {
    ResetModuleStates();
    if (start.windows) InitWindows();
    if (start.utilities) InitUtilities();
    body();
    Terminate(0);
  });
}

std::string InChildProcess(const std::function<int(std::string& out)>& work, int& exit_status) {
  exit_status = -1;
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string out;
    // An exception must not reach this copy of the test runner, which would go on with the
    // rest of the suite inside the child while the parent waits for it.
    int status = 200;
    try {
      status = work(out);
    } catch (...) {
    }
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(status);
  }
  close(fds[1]);
  std::string out;
  char buffer[65536];
  ssize_t got;
  while ((got = read(fds[0], buffer, sizeof buffer)) > 0) {
    out.append(buffer, static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return out;
  if (WIFEXITED(status)) exit_status = WEXITSTATUS(status);
  return out;
}

}  // namespace quorrand::testing
