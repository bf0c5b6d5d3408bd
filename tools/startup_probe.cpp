// Start-up probe of a desktop program on an X display: starts the program,
// times exec to its first mapped top-level window and to that window's first
// painted frame (the first time its pixels are not all one colour, polled
// every 5 ms), waits 2 s, sums the PSS of its whole process tree, ends the
// tree, and prints
//   window_ms=<ms> frame_ms=<ms> pss_kib=<KiB>
// Built and run by tools/startup_bench.sh; needs DISPLAY.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace {

double NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Every process whose chain of parents reaches root, root included.
std::set<pid_t> Tree(pid_t root) {
  std::map<pid_t, pid_t> parent;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 2));
      std::string state;
      pid_t ppid = 0;
      rest >> state >> ppid;
      parent[pid] = ppid;
    }
    closedir(proc);
  }
  std::set<pid_t> tree;
  for (const auto& [pid, ppid] : parent) {
    for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0) {
      if (p == root) {
        tree.insert(pid);
        break;
      }
    }
  }
  return tree;
}

long PssKib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value = 0;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value;
      return value;
    }
    rollup.ignore(1 << 20, '\n');
  }
  return 0;
}

// Whether the window shows anything yet: false while every pixel of a
// sparse grid has one colour (or the window cannot be read).
bool Painted(Display* display, Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable) return false;
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool painted = false;
  for (int y = 0; y < attributes.height && !painted; y += 4)
    for (int x = 0; x < attributes.width && !painted; x += 4) painted = XGetPixel(image, x, y) != first;
  XDestroyImage(image);
  return painted;
}

// A window that goes away while it is read is no failure of the probe.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s program [arguments]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    fprintf(stderr, "no X display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXError);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  setpgid(child, child);

  double mapped = -1;
  Window window = 0;
  const double limit = start + 60000;
  while (mapped < 0 && NowMs() < limit) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
        mapped = NowMs();
        window = event.xmap.window;
        break;
      }
    }
    if (mapped >= 0) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 50);
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      fprintf(stderr, "%s ended before mapping a window\n", argv[1]);
      return 1;
    }
  }
  if (mapped < 0) {
    fprintf(stderr, "%s mapped no window within 60 s\n", argv[1]);
    kill(-child, SIGKILL);
    return 1;
  }
  double painted = -1;
  while (painted < 0 && NowMs() < limit) {
    if (Painted(display, window)) {
      painted = NowMs();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (painted < 0) {
    fprintf(stderr, "%s painted no frame within 60 s\n", argv[1]);
    kill(-child, SIGKILL);
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(2));
  long pss = 0;
  for (pid_t pid : Tree(child)) pss += PssKib(pid);

  kill(-child, SIGTERM);
  for (int i = 0; i < 40 && waitpid(child, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  printf("window_ms=%.1f frame_ms=%.1f pss_kib=%ld\n", mapped - start, painted - start, pss);
  XCloseDisplay(display);
  return 0;
}
