// The tool as the user feels it: the real binary inside an X server, driven
// through the X server's input (XTest) and timed by what reaches the screen
// (the Damage extension reports every drawing into a window). Each figure is
// taken beside its floor in the same run, turn about:
//   start-up   from exec until the main dialog "VELD" is mapped and painted
//              (the last drawing of its first burst), beside a stand-in of a
//              bare Qt dialog linking HighGUI (veld_startup_floor);
//   open       from Return in the file dialog until the image window shows
//              the new canvas (its title names the new page; the last drawing
//              into it before the screen settles), pages 1, 9 and 17 of a session that
//              opens all 17, each beside a fresh process's fread and
//              libjpeg-turbo decode of the same file (veld_bare_decode);
//   memory     the peak resident memory of the tool after 17 pages, beside its
//              start-up memory and the bytes of the decoded pages;
//   OpenXML    from Return in the file dialog until the image window shows
//              the regions, for 100 and 10,000 regions on page 1;
//   click      from a right button press on the canvas until the redraw with
//              the first corner is on the screen, at 100 and 10,000 regions.
// Untimed steps (focus, typing a path) go through xdotool. Prints one JSON
// object; bench/report.py makes the table of it. Run inside an X server of its
// own (tests/gui/with_xvfb.sh) with no window manager.
//
//   veld_end_to_end VELD FLOOR BARE_DECODE [ROUNDS]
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
#include "marking/click_state.h"
#include "marking/window_title.h"
#include "model/document.h"

// Last: Xlib defines macros (Status, None, Complex) that OpenCV's headers use
// as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

namespace veld::bench {
namespace {

double NowMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }  // windows come and go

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
std::vector<pid_t> started;

pid_t Start(const std::string& program) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The file dialogs open in the working folder: started in the folder of
    // the benchmark's files, the tool is given a file by its name alone.
    if (chdir(DataFolder().c_str()) != 0) _exit(126);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  started.push_back(pid);
  return pid;
}

// Asks first (a profiler started in place of the tool then writes its data),
// then ends it.
void Stop(pid_t pid) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) usleep(10000);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  started.erase(std::remove(started.begin(), started.end(), pid), started.end());
}

void Run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

std::string Output(const std::string& command) {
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
double StatusMb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(std::string(field) + ":", 0) == 0) {
      return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    }
  }
  return 0;
}

void Focus(Window window) { Run("xdotool windowfocus --sync " + std::to_string(window)); }

// One started program and its main dialog.
struct Session {
  pid_t pid = 0;
  Window dialog = 0;
  double shownMs = 0;  // from exec to the last drawing of the dialog's first burst
  double rssMb = 0;    // resident memory then
};

Session Launch(Screen& screen, const std::string& program) {
  Session session;
  const size_t from = screen.log().size();
  const double start = NowMs();
  session.pid = Start(program);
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

// Opens the file dialog of the main dialog's command under `keys` and types
// `path` into it, everything but the Return.
void PrepareFileDialog(Screen& screen, const Session& session, const char* keys,
                       const std::string& path) {
  Focus(session.dialog);
  Run(std::string("xdotool key ") + keys);
  Window dialog = 0;
  screen.WaitUntil([&] { return (dialog = screen.Titled("Open")) != 0; }, 30000,
                   "the file dialog");
  screen.Settle(200);
  Focus(dialog);
  const std::string name = path.substr(path.rfind('/') + 1);  // in the working folder
  Run("xdotool type --delay 5 '" + name + "'");
  screen.Settle(300);
}

// The title that the image window shows for `pages` of the benchmark with
// `regions` regions and the click state `clickState`.
std::string ImageTitle(int pages, int regions, int clickState) {
  Document document;
  for (int k = 1; k <= pages; ++k) {
    PageImage image;
    image.name = "page" + std::to_string(k) + ".jpg";
    document.AddPage(std::move(image));
  }
  // As read from a file onto page 1: nothing unsaved.
  if (regions > 0) {
    document.LoadRegions(0, std::vector<Region>(static_cast<size_t>(regions)), AnnotationFile(),
                         "");
  }
  return ImageWindowTitle(document, clickState);
}

// Milliseconds from now until the image window, after `act`, has taken the
// title `title` and drawn: the last drawing into it once the screen has
// settled (the paint may reach the server before the title or after it);
// *window is the image window.
double TimeUntilShown(Screen& screen, const std::string& title, Window* window,
                      const std::function<void()>& act) {
  const size_t from = screen.log().size();
  const double start = NowMs();
  act();
  Window found = 0;
  screen.WaitUntil(
      [&] {
        for (size_t i = from; i < screen.log().size(); ++i) {
          const auto& seen = screen.log()[i];
          if (seen.kind == Screen::Seen::kTitle && screen.TitleOf(seen.window) == title) {
            found = seen.window;
            return true;
          }
        }
        return false;
      },
      60000, title.c_str());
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

// Dismisses the message box that OpenXML ends with: the first window titled
// "VELD" mapped since position `from` of the log.
void DismissMessage(Screen& screen, size_t from) {
  Window box = 0;
  screen.WaitUntil(
      [&] {
        for (size_t i = from; i < screen.log().size(); ++i) {
          const auto& seen = screen.log()[i];
          if (seen.kind == Screen::Seen::kMap && screen.TitleOf(seen.window) == "VELD") {
            box = seen.window;
            return true;
          }
        }
        return false;
      },
      30000, "the message after OpenXML");
  screen.Settle(200);
  Focus(box);
  screen.Key(XK_Return);
  screen.WaitUntil([&] { return screen.TitleOf(box).empty() || !screen.IsMapped(box); }, 30000,
                   "the message to close");
  screen.Settle();
}

std::string List(const std::vector<double>& values) {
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

int Main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s VELD FLOOR BARE_DECODE [ROUNDS]\n", argv[0]);
    return 2;
  }
  // Absolute: the programs are started in another folder.
  auto absolute = [](const char* path) {
    char* resolved = realpath(path, nullptr);
    if (resolved == nullptr) throw std::runtime_error(std::string("no such program: ") + path);
    std::string whole = resolved;
    std::free(resolved);
    return whole;
  };
  const std::string veld = absolute(argv[1]), floor = absolute(argv[2]), bare = absolute(argv[3]);
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 7;
  const auto& pages = PagePaths();
  const std::string regionFiles[2] = {RegionFileOfFirstPage(100), RegionFileOfFirstPage(10000)};
  const int regionCounts[2] = {100, 10000};
  Screen screen;

  std::vector<double> startTool, startFloor, rssTool, rssFloor;
  std::map<int, std::vector<double>> openTool, openFloor;
  std::vector<double> peakMb, startMb, decodedMb;
  std::map<int, std::vector<double>> openXml, click;

  for (int round = 0; round < rounds; ++round) {
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
    // Start-up, the stand-in first and the tool second, then in the other order.
    for (int turn = 0; turn < 2; ++turn) {
      const bool toolFirst = (round + turn) % 2 == 1;
      Session s = Launch(screen, toolFirst ? veld : floor);
      (toolFirst ? startTool : startFloor).push_back(s.shownMs);
      (toolFirst ? rssTool : rssFloor).push_back(s.rssMb);
      Stop(s.pid);
      screen.Settle();
    }

    // 17 opens in one session; pages 1, 9 and 17 each beside their floor.
    Session s = Launch(screen, veld);
    startMb.push_back(s.rssMb);
    double decoded = 0;
    for (int k = 1; k <= kMaxPages; ++k) {
      const std::string& path = pages[k - 1];
      PrepareFileDialog(screen, s, "ctrl+o", path);
      const bool timed = k == 1 || k == 9 || k == 17;
      if (timed) {
        const std::string ms = Output(bare + " '" + path + "'");
        openFloor[k].push_back(std::atof(ms.c_str() + 1));
      }
      Window image = 0;
      const double ms = TimeUntilShown(screen, ImageTitle(k, 0, kIdle), &image,
                                       [&] { screen.Key(XK_Return); });
      if (timed) openTool[k].push_back(ms);
      decoded += 3.0 * kPageWidth * kPageHeight / (1024.0 * 1024.0);
    }
    peakMb.push_back(StatusMb(s.pid, "VmHWM"));
    decodedMb.push_back(decoded);
    Stop(s.pid);
    screen.Settle();

    // Regions: one session with 100, one with 10,000 on page 1, clicked in turn.
    Session sessions[2];
    Window images[2] = {0, 0};
    for (int r = 0; r < 2; ++r) {
      sessions[r] = Launch(screen, veld);
      PrepareFileDialog(screen, sessions[r], "ctrl+o", pages[0]);
      TimeUntilShown(screen, ImageTitle(1, 0, kIdle), &images[r], [&] { screen.Key(XK_Return); });
      PrepareFileDialog(screen, sessions[r], "ctrl+shift+o", regionFiles[r]);
      const size_t beforeXml = screen.log().size();
      openXml[regionCounts[r]].push_back(
          TimeUntilShown(screen, ImageTitle(1, regionCounts[r], kIdle), &images[r],
                         [&] { screen.Key(XK_Return); }));
      DismissMessage(screen, beforeXml);
    }
    for (int repeat = 0; repeat < 3; ++repeat) {
      for (int r = 0; r < 2; ++r) {
        Window image = images[r];
        screen.Raise(image);
        screen.MovePointer(image, 300 + 7 * repeat, 400 + 5 * round);
        screen.Settle();
        click[regionCounts[r]].push_back(TimeUntilShown(
            screen, ImageTitle(1, regionCounts[r], kNewRegionPending), &image,
            [&] { screen.Button(3, true); }));
        screen.Button(3, false);
        Focus(image);
        TimeUntilShown(screen, ImageTitle(1, regionCounts[r], kIdle), &image,
                       [&] { screen.Key(XK_Escape); });
      }
    }
    for (Session& each : sessions) Stop(each.pid);
    screen.Settle();
  }

  std::printf("{\n  \"rounds\": %d,\n", rounds);
  std::printf("  \"startup_tool_ms\": %s,\n  \"startup_floor_ms\": %s,\n", List(startTool).c_str(),
              List(startFloor).c_str());
  std::printf("  \"startup_tool_rss_mb\": %s,\n  \"startup_floor_rss_mb\": %s,\n",
              List(rssTool).c_str(), List(rssFloor).c_str());
  for (int k : {1, 9, 17}) {
    std::printf("  \"open_%d_tool_ms\": %s,\n  \"open_%d_floor_ms\": %s,\n", k,
                List(openTool[k]).c_str(), k, List(openFloor[k]).c_str());
  }
  std::printf("  \"peak_rss_17_pages_mb\": %s,\n  \"startup_rss_mb\": %s,\n"
              "  \"decoded_17_pages_mb\": %s,\n",
              List(peakMb).c_str(), List(startMb).c_str(), List(decodedMb).c_str());
  for (int n : regionCounts) {
    std::printf("  \"openxml_%d_ms\": %s,\n  \"click_%d_ms\": %s,\n", n, List(openXml[n]).c_str(),
                n, List(click[n]).c_str());
  }
  std::printf("  \"load_average\": \"%s\"\n}\n",
              Output("cut -d' ' -f1-3 /proc/loadavg | tr -d '\\n'").c_str());
  return 0;
}

}  // namespace
}  // namespace veld::bench

int main(int argc, char** argv) {
  try {
    return veld::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veld_end_to_end: %s\n", e.what());
    while (!veld::bench::started.empty()) veld::bench::Stop(veld::bench::started.back());
    return 1;
  }
}
