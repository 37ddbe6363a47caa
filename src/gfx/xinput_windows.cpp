// XInput: the system's library loaded from the system folder, and the four user slots polled
// into one PadInput per tick.
#include "gfx/xinput_windows.h"

#include <algorithm>

namespace {

// Owns a loaded module.
class Module {
 public:
  explicit Module(HMODULE m) : m_(m) {}
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  ~Module() {
    if (m_) FreeLibrary(m_);
  }
  HMODULE get() const { return m_; }

 private:
  HMODULE m_;
};

using GetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

class SystemXInput : public XInputSlots {
 public:
  SystemXInput(std::unique_ptr<Module> m, GetStateFn get) : module_(std::move(m)), get_(get) {}
  DWORD getState(DWORD slot, XINPUT_STATE* state) override { return get_(slot, state); }

 private:
  std::unique_ptr<Module> module_;
  GetStateFn get_;
};

uint8_t bits(WORD b) {
  uint8_t out = 0;
  if (b & XINPUT_GAMEPAD_DPAD_UP) out |= padUp;
  if (b & XINPUT_GAMEPAD_DPAD_DOWN) out |= padDown;
  if (b & XINPUT_GAMEPAD_DPAD_LEFT) out |= padLeft;
  if (b & XINPUT_GAMEPAD_DPAD_RIGHT) out |= padRight;
  if (b & XINPUT_GAMEPAD_A) out |= padA;
  if (b & XINPUT_GAMEPAD_B) out |= padB;
  if (b & XINPUT_GAMEPAD_START) out |= padStart;
  return out;
}

// A thumb axis from -32768 … 32767 to -1 … 1.
float axis(SHORT v) { return std::clamp(float(v) / 32767.0f, -1.0f, 1.0f); }

}  // namespace

std::unique_ptr<XInputSlots> loadXInput() {
  for (const wchar_t* name : {L"xinput1_4.dll", L"xinput9_1_0.dll"}) {
    auto m = std::make_unique<Module>(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!m->get()) continue;
    auto get = reinterpret_cast<GetStateFn>(reinterpret_cast<void*>(GetProcAddress(m->get(), "XInputGetState")));
    if (get) return std::make_unique<SystemXInput>(std::move(m), get);
  }
  return nullptr;
}

PadInput XInputPads::poll(XInputSlots& src, bool active, bool devicesChanged) {
  if (devicesChanged) eager_ = probeAfterChange;
  if (!active) {
    // Nothing is read behind another window; coming back reads every slot afresh.
    wasActive_ = false;
    return PadInput{};
  }
  const bool probe = eager_ > 0 || ++sinceProbe_ >= probeEvery || !wasActive_;
  if (probe) sinceProbe_ = 0;
  if (eager_ > 0) eager_--;

  PadInput p;
  double lean = -1;
  for (DWORD i = 0; i < XUSER_MAX_COUNT; i++) {
    Slot& s = slots_[i];
    if (!s.connected && !probe) continue;
    XINPUT_STATE st{};
    if (src.getState(i, &st) != ERROR_SUCCESS) {
      s = Slot{};  // pulled out (or never there): it holds nothing
      continue;
    }
    const WORD b = st.Gamepad.wButtons;
    if (!s.connected || !wasActive_) {
      s.ignored = b;
      s.held = 0;
    }
    s.connected = true;
    s.ignored &= b;  // a button let go counts from its next press
    const WORD counts = WORD(b & ~s.ignored);
    p.pressed |= bits(WORD(counts & ~s.held));
    p.held |= bits(counts);
    s.held = counts;
    // XInput's y points up; ours down, as on the screen.
    const float x = axis(st.Gamepad.sThumbLX), y = -axis(st.Gamepad.sThumbLY);
    if (double l = double(x) * x + double(y) * y; l > lean) {
      lean = l;
      p.x = x;
      p.y = y;
    }
  }
  wasActive_ = true;
  return p;
}
