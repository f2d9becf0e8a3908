// The X server as the end-to-end benchmarks see it: the windows mapped,
// titled and drawn into (through the Damage extension), input through XTest,
// and the programs they start and stop. Header only, shared by the
// benchmarks that drive the real binary.
#ifndef VELD_BENCH_X_SCREEN_H_
#define VELD_BENCH_X_SCREEN_H_

#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_pages.h"

// Last: Xlib defines macros (Status, None, Complex) that OpenCV's headers use
// as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

namespace veld::bench {

inline double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

inline int IgnoreXError(Display*, XErrorEvent*) { return 0; }  // windows come and go

// What the X server told about the windows of the screen, in its order.
class Screen {
 public:
  struct Seen {
    enum Kind { kMap, kTitle, kDamage } kind;
    Window window;
    double at;
  };

  Screen() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw std::runtime_error("no X display");
    XSetErrorHandler(IgnoreXError);
    int error = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &error)) {
      throw std::runtime_error("the X server has no Damage extension");
    }
    int damageMajor = 1, damageMinor = 1;  // the server takes no request before this
    XDamageQueryVersion(display_, &damageMajor, &damageMinor);
    int major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &error, &error, &major, &minor)) {
      throw std::runtime_error("the X server has no XTest extension");
    }
    root_ = DefaultRootWindow(display_);
    netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
  }

  // Handles what arrives until `until` holds (checked after every event and
  // at least every 5 ms) or `timeoutMs` passes; throws on the timeout.
  void WaitUntil(const std::function<bool()>& until, double timeoutMs, const char* what) {
    const double end = NowMs() + timeoutMs;
    Drain();
    while (!until()) {
      if (NowMs() > end) throw std::runtime_error(std::string("timed out waiting for ") + what);
      if (XPending(display_) == 0) {
        const int fd = ConnectionNumber(display_);
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        timeval wait{0, 5000};
        select(fd + 1, &set, nullptr, nullptr, &wait);
        if (XPending(display_) == 0) continue;
      }
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
    }
  }

  // Handles what has arrived already.
  void Drain() {
    XSync(display_, False);
    while (XPending(display_) != 0) {
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
    }
  }

  // Waits until no window is drawn into for `quietMs`.
  void Settle(double quietMs = 250) {
    WaitUntil([&] { return NowMs() - lastDamage_ > quietMs; }, 60000, "the screen to settle");
  }

  // The first event of `kind` on `window` (any window when 0) at or after
  // position `from` of the log, and that position; -1 when none yet.
  int Find(Seen::Kind kind, Window window, size_t from) const {
    for (size_t i = from; i < log_.size(); ++i) {
      if (log_[i].kind == kind && (window == 0 || log_[i].window == window)) return int(i);
    }
    return -1;
  }

  // A mapped window whose title is exactly `title` and that is not `except`.
  Window Titled(const std::string& title, Window except = 0) const {
    for (const auto& [window, state] : windows_) {
      if (state.mapped && state.title == title && window != except) return window;
    }
    return 0;
  }

  const std::vector<Seen>& log() const { return log_; }
  bool IsMapped(Window window) const {
    auto found = windows_.find(window);
    return found != windows_.end() && found->second.mapped;
  }
  Display* display() const { return display_; }
  double lastDamage() const { return lastDamage_; }

  void Key(KeySym key) {
    const KeyCode code = XKeysymToKeycode(display_, key);
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XFlush(display_);
  }
  void MovePointer(Window window, int x, int y) {
    int rootX = 0, rootY = 0;
    Window child;
    XTranslateCoordinates(display_, window, root_, x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display_, -1, rootX, rootY, 0);
    XFlush(display_);
  }
  void Button(unsigned button, bool press) {
    XTestFakeButtonEvent(display_, button, press ? True : False, 0);
    XFlush(display_);
  }
  void Raise(Window window) {
    XRaiseWindow(display_, window);
    XFlush(display_);
  }

 private:
  struct State {
    Damage damage = 0;
    std::string title;
    bool mapped = false;
  };

  void Handle(const XEvent& event) {
    const double at = NowMs();
    if (std::getenv("VELD_E2E_TRACE") != nullptr) {
      std::fprintf(stderr, "%.1f event %d window %lx\n", at, event.type, event.xany.window);
    }
    if (event.type == damageEvent_ + XDamageNotify) {
      const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
      XDamageSubtract(display_, damage.damage, None, None);
      log_.push_back({Seen::kDamage, damage.drawable, at});
      lastDamage_ = at;
      return;
    }
    switch (event.type) {
      case CreateNotify: {
        const Window window = event.xcreatewindow.window;
        if (event.xcreatewindow.parent != root_) return;
        XSelectInput(display_, window, PropertyChangeMask | StructureNotifyMask);
        State& state = windows_[window];
        state.damage = XDamageCreate(display_, window, XDamageReportNonEmpty);
        state.title = ReadTitle(window);
        break;
      }
      case MapNotify:
        if (windows_.count(event.xmap.window) == 0) return;
        windows_[event.xmap.window].mapped = true;
        log_.push_back({Seen::kMap, event.xmap.window, at});
        break;
      case UnmapNotify:
        if (windows_.count(event.xunmap.window) != 0) windows_[event.xunmap.window].mapped = false;
        break;
      case DestroyNotify: windows_.erase(event.xdestroywindow.window); break;
      case PropertyNotify:
        if (event.xproperty.atom != netWmName_ && event.xproperty.atom != XA_WM_NAME) return;
        if (windows_.count(event.xproperty.window) == 0) return;
        windows_[event.xproperty.window].title = ReadTitle(event.xproperty.window);
        log_.push_back({Seen::kTitle, event.xproperty.window, at});
        break;
      default: break;
    }
  }

  std::string ReadTitle(Window window) {
    Atom type;
    int format;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, window, netWmName_, 0, 4096, False, utf8_, &type, &format,
                           &items, &left, &data) == Success &&
        data != nullptr) {
      title.assign(reinterpret_cast<char*>(data), items);
      XFree(data);
      return title;
    }
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name != nullptr) {
      title = name;
      XFree(name);
    }
    return title;
  }

 public:
  std::string TitleOf(Window window) const {
    auto found = windows_.find(window);
    return found == windows_.end() ? "" : found->second.title;
  }

 private:
  Display* display_ = nullptr;
  Window root_ = 0;
  int damageEvent_ = 0;
  Atom netWmName_ = 0, utf8_ = 0;
  std::map<Window, State> windows_;
  std::vector<Seen> log_;
  double lastDamage_ = 0;
};

// The programs started and not yet stopped: stopped on the way out, also
// when a step fails.
inline std::vector<pid_t> started;

// Starts `program` with `args` in DataFolder(), its output thrown away.
inline pid_t Start(const std::string& program, const std::vector<std::string>& args = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The file dialogs open in the working folder: started in the folder of
    // the benchmark's files, the tool is given a file by its name alone.
    if (chdir(DataFolder().c_str()) != 0) _exit(126);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  started.push_back(pid);
  return pid;
}

// Asks first (a profiler started in place of the tool then writes its data),
// then ends it.
inline void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  started.erase(std::remove(started.begin(), started.end(), pid), started.end());
}

inline void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

inline std::string Output(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  if (pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
  return text;
}

// A field of /proc/PID/status in MB ("VmRSS", "VmHWM").
inline double StatusMb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(std::string(field) + ":", 0) == 0) {
      return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    }
  }
  return 0;
}

inline void Focus(Window window) { Run("xdotool windowfocus --sync " + std::to_string(window)); }

// One started program and its main dialog.
struct Session {
  pid_t pid = 0;
  Window dialog = 0;
  double shownMs = 0;  // from exec to the last drawing of the dialog's first burst
  double rssMb = 0;    // resident memory then
};

inline Session Launch(Screen& screen, const std::string& program,
                      const std::vector<std::string>& args = {}) {
  Session session;
  const size_t from = screen.log().size();
  const double start = NowMs();
  session.pid = Start(program, args);
  int mapped = -1;
  screen.WaitUntil(
      [&] {
        for (size_t i = from; i < screen.log().size(); ++i) {
          const auto& seen = screen.log()[i];
          if (seen.kind == Screen::Seen::kMap && screen.TitleOf(seen.window) == "VELD") {
            session.dialog = seen.window;
            mapped = int(i);
            return true;
          }
        }
        return false;
      },
      30000, "the main dialog");
  screen.WaitUntil([&] { return screen.Find(Screen::Seen::kDamage, session.dialog, mapped) >= 0; },
                   30000, "the main dialog's first drawing");
  screen.Settle(300);
  double last = 0;
  for (size_t i = mapped; i < screen.log().size(); ++i) {
    const auto& seen = screen.log()[i];
    if (seen.kind == Screen::Seen::kDamage && seen.window == session.dialog) last = seen.at;
  }
  session.shownMs = last - start;
  session.rssMb = StatusMb(session.pid, "VmRSS");
  return session;
}

// Milliseconds from now until the image window, after `act`, has taken the
// title `title` and drawn: the last drawing into it once the screen has
// settled (the paint may reach the server before the title or after it);
// *window is the image window.
inline double TimeUntilShown(Screen& screen, const std::function<bool(const std::string&)>& titled,
                             const char* what, Window* window, const std::function<void()>& act) {
  const size_t from = screen.log().size();
  const double start = NowMs();
  act();
  Window found = 0;
  screen.WaitUntil(
      [&] {
        for (size_t i = from; i < screen.log().size(); ++i) {
          const auto& seen = screen.log()[i];
          if (seen.kind == Screen::Seen::kTitle && titled(screen.TitleOf(seen.window))) {
            found = seen.window;
            return true;
          }
        }
        return false;
      },
      60000, what);
  screen.WaitUntil([&] { return screen.Find(Screen::Seen::kDamage, found, from) >= 0; }, 60000,
                   "the image window's drawing");
  screen.Settle();
  double last = 0;
  for (size_t i = from; i < screen.log().size(); ++i) {
    const auto& seen = screen.log()[i];
    if (seen.kind == Screen::Seen::kDamage && seen.window == found) last = seen.at;
  }
  *window = found;
  return last - start;
}

// The same for the exact title `title`.
inline double TimeUntilShown(Screen& screen, const std::string& title, Window* window,
                             const std::function<void()>& act) {
  return TimeUntilShown(
      screen, [&](const std::string& shown) { return shown == title; }, title.c_str(), window,
      act);
}

inline std::string List(const std::vector<double>& values) {
  std::ostringstream text;
  text << "[";
  for (size_t i = 0; i < values.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%.2f", values[i]);
    text << (i == 0 ? "" : ", ") << number;
  }
  text << "]";
  return text.str();
}

// The absolute path of the program `path`: the programs are started in
// another folder. Throws when there is none.
inline std::string ProgramPath(const char* path) {
  char* resolved = realpath(path, nullptr);
  if (resolved == nullptr) throw std::runtime_error(std::string("no such program: ") + path);
  std::string whole = resolved;
  std::free(resolved);
  return whole;
}

// Runs `body` as a benchmark's main: a failure is printed under `name`, and
// every program it started and did not stop is stopped, so that none is
// left behind on the X server.
inline int RunDrivingBenchmark(const char* name, int (*body)(int, char**), int argc, char** argv) {
  try {
    return body(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    while (!started.empty()) Stop(started.back());
    return 1;
  }
}

}  // namespace veld::bench

#endif  // VELD_BENCH_X_SCREEN_H_
