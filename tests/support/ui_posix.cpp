// Windows of programs under test on X11: found, read, closed and the pointer parked through one
// Xlib connection of the test process; clicks and keys sent with xdotool (the XTEST input of the
// display, as a real mouse would give); files dropped as an XDND drag source of that connection.
// Message boxes are found with xwininfo.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gfx/canvas.h"
#include "platform/dirs.h"
#include "support/ui.h"

namespace {
Display* display();
}  // namespace

bool haveDisplay() {
  if (getEnv("DISPLAY").empty()) return false;
  // The run's connection is opened by the first test that needs a display, whichever it is: a
  // test that only watches for windows with xwininfo (a message box) would otherwise leave the
  // server without a client between its programs, and Xvfb, resetting then, refuses the
  // connection of a program that comes at that moment (a box that never shows).
  (void)display();
  return std::system("command -v xdotool >/dev/null && command -v xwininfo >/dev/null") == 0;
}

namespace {

// An error about a window that has just gone away must not end the test run (Xlib's default
// handler exits); the calls below check their own results instead.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// One connection for the whole run, never closed. Besides saving a connection per call, it keeps
// Xvfb from resetting (pointer position included) whenever a program under test, otherwise its
// last client, disconnects.
Display* display() {
  static Display* d = [] {
    Display* c = getEnv("DISPLAY").empty() ? nullptr : XOpenDisplay(nullptr);
    if (c) XSetErrorHandler(ignoreErrors);
    return c;
  }();
  return d;
}

// The window's title: _NET_WM_NAME (UTF-8), else WM_NAME.
std::string titleOf(Display* d, Window w) {
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string s;
  if (XGetWindowProperty(d, w, netName, 0, 1024, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
    if (type == utf8 && format == 8) s.assign(reinterpret_cast<char*>(data), n);
    XFree(data);
    if (!s.empty()) return s;
  }
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    s = name;
    XFree(name);
  }
  return s;
}

long long pidOf(Display* d, Window w) {
  Atom netPid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  long long pid = 0;
  if (XGetWindowProperty(d, w, netPid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && n == 1) pid = static_cast<long long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

Window search(Display* d, Window parent, const std::string& title, long long pid) {
  Window root, up, *kids = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, parent, &root, &up, &kids, &n)) return 0;
  std::vector<Window> list(kids, kids + n);
  if (kids) XFree(kids);
  for (Window w : list) {
    XWindowAttributes at;
    if (XGetWindowAttributes(d, w, &at) && at.map_state == IsViewable && titleOf(d, w) == title &&
        (pid == 0 || pidOf(d, w) == pid))
      return w;
    if (Window found = search(d, w, title, pid)) return found;
  }
  return 0;
}

int shiftOf(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    s++;
  }
  return s;
}

}  // namespace

WindowId findWindow(const std::string& title, long long pid) {
  Display* d = display();
  if (!d) return 0;
  return search(d, DefaultRootWindow(d), title, pid);
}

bool capture(WindowId id, Canvas& img) {
  Display* d = display();
  if (!d || !id) return false;
  Window w = Window(id);
  XWindowAttributes at;
  if (!XGetWindowAttributes(d, w, &at) || at.map_state != IsViewable) return false;
  XImage* x = XGetImage(d, w, 0, 0, unsigned(at.width), unsigned(at.height), AllPlanes, ZPixmap);
  if (!x) return false;
  Visual* v = at.visual;
  int rs = shiftOf(v->red_mask), gs = shiftOf(v->green_mask), bs = shiftOf(v->blue_mask);
  auto chan = [](unsigned long p, unsigned long mask, int shift) {
    unsigned long top = mask >> shift;
    return uint8_t(((p & mask) >> shift) * 255 / (top ? top : 1));
  };
  img.resize(at.width, at.height);
  uint8_t* px = img.pixels();
  for (int y = 0; y < at.height; y++) {
    for (int xx = 0; xx < at.width; xx++) {
      unsigned long p = XGetPixel(x, xx, y);
      uint8_t* o = px + (size_t(y) * size_t(at.width) + size_t(xx)) * 4;
      o[0] = chan(p, v->red_mask, rs);
      o[1] = chan(p, v->green_mask, gs);
      o[2] = chan(p, v->blue_mask, bs);
      o[3] = 255;
    }
  }
  XDestroyImage(x);
  return true;
}

bool clickAt(WindowId id, int x, int y) {
  Display* d = display();
  if (!d || !id) return false;
  int rx = 0, ry = 0;
  Window child;
  if (!XTranslateCoordinates(d, Window(id), DefaultRootWindow(d), x, y, &rx, &ry, &child)) return false;
  std::string cmd = "xdotool mousemove " + std::to_string(rx) + " " + std::to_string(ry) + " click 1 >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

bool wheelAt(WindowId id, int x, int y, int notches) {
  Display* d = display();
  if (!d || !id) return false;
  int rx = 0, ry = 0;
  Window child;
  if (!XTranslateCoordinates(d, Window(id), DefaultRootWindow(d), x, y, &rx, &ry, &child)) return false;
  std::string cmd = "xdotool mousemove " + std::to_string(rx) + " " + std::to_string(ry);
  if (notches != 0)
    cmd += " click --delay 60 --repeat " + std::to_string(std::abs(notches)) + (notches > 0 ? " 4" : " 5");
  return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

bool parkPointer() {
  Display* d = display();
  if (!d) return false;
  XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 0, 0);
  XSync(d, False);
  return true;
}

bool resizeWindow(WindowId id, int width, int height) {
  Display* d = display();
  if (!d || !id || width <= 0 || height <= 0) return false;
  // Without a window manager (Xvfb) the request is carried out as it is, whatever size hints the
  // window gave.
  XResizeWindow(d, Window(id), unsigned(width), unsigned(height));
  XSync(d, False);
  return true;
}

bool spoil(WindowId id) {
  Display* d = display();
  if (!d || !id) return false;
  Window w = Window(id);
  XWindowAttributes at;
  if (!XGetWindowAttributes(d, w, &at)) return false;
  GC gc = XCreateGC(d, w, 0, nullptr);
  if (!gc) return false;
  XSetForeground(d, gc, 0xff00ff);
  XFillRectangle(d, w, gc, 0, 0, unsigned(at.width), unsigned(at.height));
  XFreeGC(d, gc);
  // A window without a background keeps what is on it; the area is only announced as exposed.
  XClearArea(d, w, 0, 0, 0, 0, True);
  XSync(d, False);
  return true;
}

bool closeWindow(WindowId id) {
  Display* d = display();
  if (!d || !id) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = Window(id);
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(d, Window(id), False, NoEventMask, &ev) != 0;
  XSync(d, False);
  return sent;
}

static std::string findByXwininfo(const std::string& title) {
  FILE* p = popen("xwininfo -root -tree 2>/dev/null", "r");
  if (!p) return "";
  std::string want = "\"" + title + "\":";
  char line[1024];
  std::string id;
  while (std::fgets(line, sizeof line, p)) {
    std::string s = line;
    if (id.empty() && s.find(want) != std::string::npos) {
      size_t at = s.find("0x");
      if (at != std::string::npos) id = s.substr(at, s.find(' ', at) - at);
    }
  }
  pclose(p);
  return id;
}

bool answerMessageBox(const std::string& caption, long long pid) {
  (void)pid;  // the boxes of these tests come from one program at a time on X11
  std::string id = findByXwininfo(caption);
  if (id.empty()) return false;
  // Return presses the box's default button.
  return std::system(("xdotool key --window " + id + " Return >/dev/null 2>&1").c_str()) == 0;
}

bool focusWindow(WindowId id) {
  Display* d = display();
  if (!d || !id) return false;
  XSetInputFocus(d, Window(id), RevertToParent, CurrentTime);
  XSync(d, False);
  return true;
}

bool pressKeys(WindowId id, const std::vector<std::string>& keys) {
  Display* d = display();
  if (!d || !id) return false;
  XSetInputFocus(d, Window(id), RevertToParent, CurrentTime);
  XSync(d, False);
  std::string cmd = "xdotool key --delay 60";
  for (const std::string& k : keys) cmd += " " + k;
  return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

namespace {

// A file path as a file: URI, every byte but the unreserved ones and "/" percent-encoded.
std::string fileUri(const std::string& p) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "file://";
  for (unsigned char c : p) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

// Waits up to 5 seconds for a client message of type want sent to src, answering the target's
// requests for the selection's data meanwhile; the message's data, or nothing.
bool awaitXdnd(Display* d, Window src, Atom want, const std::string& data, Atom uriList, XClientMessageEvent* got) {
  for (int i = 0; i < 500; i++) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == SelectionRequest) {
        XSelectionRequestEvent& rq = ev.xselectionrequest;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = rq.requestor;
        reply.xselection.selection = rq.selection;
        reply.xselection.target = rq.target;
        reply.xselection.time = rq.time;
        reply.xselection.property = None;
        if (rq.target == uriList) {
          Atom prop = rq.property != None ? rq.property : rq.target;
          XChangeProperty(d, rq.requestor, prop, uriList, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
          reply.xselection.property = prop;
        }
        XSendEvent(d, rq.requestor, False, NoEventMask, &reply);
        XFlush(d);
      } else if (ev.type == ClientMessage && ev.xclient.window == src && ev.xclient.message_type == want) {
        *got = ev.xclient;
        return true;
      }
    }
    usleep(10000);
  }
  return false;
}

}  // namespace

bool dropOn(WindowId id, int x, int y, const std::vector<std::string>& paths) {
  Display* d = display();
  if (!d || !id) return false;
  Window target = Window(id);
  Atom aware = XInternAtom(d, "XdndAware", False), selection = XInternAtom(d, "XdndSelection", False),
       enter = XInternAtom(d, "XdndEnter", False), position = XInternAtom(d, "XdndPosition", False),
       status = XInternAtom(d, "XdndStatus", False), drop = XInternAtom(d, "XdndDrop", False),
       leave = XInternAtom(d, "XdndLeave", False), finished = XInternAtom(d, "XdndFinished", False),
       copy = XInternAtom(d, "XdndActionCopy", False), uriList = XInternAtom(d, "text/uri-list", False);

  // The window must say that it takes drops, and in which version of the protocol.
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* prop = nullptr;
  long version = 0;
  if (XGetWindowProperty(d, target, aware, 0, 1, False, XA_ATOM, &type, &format, &n, &after, &prop) == Success && prop) {
    if (n == 1) version = long(*reinterpret_cast<unsigned long*>(prop));
    XFree(prop);
  }
  if (version < 2) return false;
  version = version < 5 ? version : 5;

  std::string data;
  for (const std::string& p : paths) data += fileUri(p) + "\r\n";

  Window src = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, selection, src, CurrentTime);
  int rx = 0, ry = 0;
  Window child;
  XTranslateCoordinates(d, target, DefaultRootWindow(d), x, y, &rx, &ry, &child);

  auto send = [&](Atom what, long l1, long l2, long l3, long l4) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = target;
    ev.xclient.message_type = what;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(src);
    ev.xclient.data.l[1] = l1;
    ev.xclient.data.l[2] = l2;
    ev.xclient.data.l[3] = l3;
    ev.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &ev);
    XFlush(d);
  };
  send(enter, version << 24, long(uriList), 0, 0);
  send(position, 0, (long(rx) << 16) | long(ry & 0xffff), CurrentTime, long(copy));
  XClientMessageEvent got{};
  bool ok = awaitXdnd(d, src, status, data, uriList, &got) && (got.data.l[1] & 1);
  if (ok) {
    send(drop, 0, CurrentTime, 0, 0);
    ok = awaitXdnd(d, src, finished, data, uriList, &got);
  } else {
    send(leave, 0, 0, 0, 0);
  }
  XSetSelectionOwner(d, selection, None, CurrentTime);
  XDestroyWindow(d, src);
  XSync(d, False);
  return ok;
}
