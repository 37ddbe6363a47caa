// Stack traces on Windows without dbghelp or the heap: x64 unwinding over the unwind tables, and
// names from the COFF symbol table that MinGW leaves in the executable (read from the file in
// fixed buffers), else from a module's exports. Used both for exceptions and after native faults.
#include <windows.h>

#include <cstring>

#include "platform/win.h"

namespace {

using Frame = StackScratch::Frame;

const IMAGE_NT_HEADERS* headers(HMODULE mod) {
  auto* base = reinterpret_cast<const unsigned char*>(mod);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

bool readAt(HANDLE f, DWORD64 offset, void* buf, DWORD n, DWORD* got) {
  LARGE_INTEGER at;
  at.QuadPart = LONGLONG(offset);
  return SetFilePointerEx(f, at, nullptr, FILE_BEGIN) && ReadFile(f, buf, n, got, nullptr);
}

// Names the frames of mod from the COFF symbol table in its file: the function symbol nearest
// below each address. False when the file has no table or cannot be read.
bool coffNames(HMODULE mod, int n, StackScratch& sc) {
  const IMAGE_NT_HEADERS* nt = headers(mod);
  if (!nt) return false;
  DWORD table = nt->FileHeader.PointerToSymbolTable, count = nt->FileHeader.NumberOfSymbols;
  if (!table || !count) return false;
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  int nsec = nt->FileHeader.NumberOfSections;
  DWORD len = GetModuleFileNameW(mod, sc.widePath, MAX_PATH);
  if (!len || len >= MAX_PATH) return false;
  HANDLE f = CreateFileW(sc.widePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD skip = 0;  // auxiliary records still to pass over
  for (DWORD first = 0; first < count;) {
    DWORD want = count - first < DWORD(sizeof sc.symbols / 18) ? count - first : DWORD(sizeof sc.symbols / 18), got = 0;
    if (!readAt(f, DWORD64(table) + DWORD64(first) * 18, sc.symbols, want * 18, &got) || got < 18) break;
    DWORD records = got / 18;
    for (DWORD k = 0; k < records; k++) {
      if (skip) {
        skip--;
        continue;
      }
      const unsigned char* r = sc.symbols + k * 18;
      DWORD value;
      SHORT section;
      WORD type;
      std::memcpy(&value, r + 8, 4);
      std::memcpy(&section, r + 12, 2);
      std::memcpy(&type, r + 14, 2);
      BYTE cls = r[16];
      skip = r[17];
      // Functions (type 0x20), external or static, in a code section.
      if (type != 0x20 || section < 1 || section > nsec || (cls != IMAGE_SYM_CLASS_EXTERNAL && cls != IMAGE_SYM_CLASS_STATIC))
        continue;
      const IMAGE_SECTION_HEADER& s = sections[section - 1];
      if (!(s.Characteristics & IMAGE_SCN_CNT_CODE)) continue;
      DWORD64 rva = DWORD64(s.VirtualAddress) + value;
      for (int i = 0; i < n; i++) {
        Frame& fr = sc.frame[i];
        if (fr.mod != mod || rva > fr.rva || (fr.named && rva <= fr.symRva)) continue;
        fr.named = true;
        fr.symRva = rva;
        DWORD zeroes;
        std::memcpy(&zeroes, r, 4);
        if (zeroes == 0) {
          std::memcpy(&fr.strOffset, r + 4, 4);
          fr.name[0] = 0;
        } else {
          fr.strOffset = 0;
          std::memcpy(fr.name, r, 8);
          fr.name[8] = 0;
        }
      }
    }
    first += records;
  }
  // Long names from the string table, which follows the symbols.
  DWORD64 strings = DWORD64(table) + DWORD64(count) * 18;
  for (int i = 0; i < n; i++) {
    Frame& fr = sc.frame[i];
    if (fr.mod != mod || !fr.named || !fr.strOffset) continue;
    DWORD got = 0;
    if (!readAt(f, strings + fr.strOffset, fr.name, StackScratch::nameCap - 1, &got)) got = 0;
    fr.name[got < StackScratch::nameCap ? got : StackScratch::nameCap - 1] = 0;
    if (!fr.name[0]) fr.named = false;
  }
  CloseHandle(f);
  return true;
}

// Names the frames of mod from its exports (as mapped in memory): the export nearest below.
void exportNames(HMODULE mod, int n, StackScratch& sc) {
  const IMAGE_NT_HEADERS* nt = headers(mod);
  if (!nt || nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT) return;
  const IMAGE_DATA_DIRECTORY& d = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!d.VirtualAddress || !d.Size) return;
  auto* base = reinterpret_cast<const unsigned char*>(mod);
  auto* ex = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + d.VirtualAddress);
  auto* funcs = reinterpret_cast<const DWORD*>(base + ex->AddressOfFunctions);
  auto* names = reinterpret_cast<const DWORD*>(base + ex->AddressOfNames);
  auto* ords = reinterpret_cast<const WORD*>(base + ex->AddressOfNameOrdinals);
  for (DWORD k = 0; k < ex->NumberOfNames; k++) {
    if (ords[k] >= ex->NumberOfFunctions) continue;
    DWORD64 rva = funcs[ords[k]];
    // A forwarder points into the export directory itself, at the name of another function.
    if (rva >= d.VirtualAddress && rva < DWORD64(d.VirtualAddress) + d.Size) continue;
    for (int i = 0; i < n; i++) {
      Frame& fr = sc.frame[i];
      if (fr.mod != mod || rva > fr.rva || (fr.named && rva <= fr.symRva)) continue;
      fr.named = true;
      fr.symRva = rva;
      fr.strOffset = 0;
      const char* name = reinterpret_cast<const char*>(base + names[k]);
      size_t len = 0;
      while (name[len] && len + 1 < StackScratch::nameCap) len++;
      std::memcpy(fr.name, name, len);
      fr.name[len] = 0;
    }
  }
}

}  // namespace

int walkStack(const CONTEXT& ctx, ULONG_PTR low, ULONG_PTR high, DWORD64* frames, int max) {
  CONTEXT c = ctx;
  auto inside = [&](DWORD64 sp) { return low == 0 || (sp >= low && sp + 8 <= high); };
  int n = 0;
  while (n < max && c.Rip && inside(c.Rsp)) {
    DWORD64 pc = c.Rip;
    frames[n++] = pc;
    DWORD64 base = 0;
    PRUNTIME_FUNCTION fn = RtlLookupFunctionEntry(pc, &base, nullptr);
    if (fn) {
      void* handlerData = nullptr;
      DWORD64 establisher = 0;
      RtlVirtualUnwind(UNW_FLAG_NHANDLER, base, pc, fn, &c, &handlerData, &establisher, nullptr);
    } else {
      // A leaf function without unwind data: its return address is on top of the stack.
      c.Rip = *reinterpret_cast<const DWORD64*>(c.Rsp);
      c.Rsp += 8;
    }
    if (c.Rip == pc && n > 1 && frames[n - 2] == pc) break;  // no progress
  }
  return n;
}

void addFrames(FixedText& out, const DWORD64* frames, int n, StackScratch& sc) {
  if (n > StackScratch::maxFrames) n = StackScratch::maxFrames;
  for (int i = 0; i < n; i++) {
    Frame& fr = sc.frame[i];
    fr = Frame{};
    // A return address may be the first byte after its function (a call as the last
    // instruction): the call itself is one byte earlier.
    DWORD64 look = i == 0 ? frames[i] : frames[i] - 1;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(look), &fr.mod))
      fr.rva = look - reinterpret_cast<DWORD64>(fr.mod);
  }
  for (int i = 0; i < n; i++) {
    HMODULE mod = sc.frame[i].mod;
    bool seen = false;
    for (int j = 0; j < i && !seen; j++) seen = sc.frame[j].mod == mod;
    if (!mod || seen) continue;
    if (!coffNames(mod, n, sc)) exportNames(mod, n, sc);
  }
  for (int i = 0; i < n; i++) {
    Frame& fr = sc.frame[i];
    if (i > 0) out.add("\n");
    if (fr.mod) {
      DWORD len = GetModuleFileNameW(fr.mod, sc.widePath, MAX_PATH);
      int m = len ? WideCharToMultiByte(CP_UTF8, 0, sc.widePath, int(len), sc.path, int(sizeof sc.path - 1), nullptr, nullptr)
                  : 0;
      sc.path[m > 0 ? m : 0] = 0;
      out.add(sc.path).add("(");
      DWORD64 at = frames[i] - reinterpret_cast<DWORD64>(fr.mod);
      if (fr.named) out.add(fr.name).add("+").hex(at - fr.symRva);
      else out.add("+").hex(at);
      out.add(") ");
    }
    out.add("[").hex(frames[i]).add("]");
  }
}
