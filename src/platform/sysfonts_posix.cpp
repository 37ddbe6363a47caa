// The system's fonts on Linux: fontconfig's fonts sorted for a pattern that holds the character,
// those that have it and lie in the system's own font folders. libfontconfig is loaded at the
// first search (dlopen), not linked: the installer's start does not pay for it, or for the
// configuration and caches that it reads, and a system without it simply has no fallback.
#include <fontconfig/fontconfig.h>
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>
#include <string_view>
#include <type_traits>

#include "platform/sysfonts.h"

namespace {

// The libfontconfig functions in use, from the library loaded at the first search.
struct FcApi {
  FcConfig* (*initLoadConfigAndFonts)();
  FcPattern* (*patternCreate)();
  void (*patternDestroy)(FcPattern*);
  FcCharSet* (*charSetCreate)();
  void (*charSetDestroy)(FcCharSet*);
  FcBool (*charSetAddChar)(FcCharSet*, FcChar32);
  FcBool (*charSetHasChar)(const FcCharSet*, FcChar32);
  FcBool (*patternAddCharSet)(FcPattern*, const char*, const FcCharSet*);
  FcBool (*patternAddString)(FcPattern*, const char*, const FcChar8*);
  FcBool (*patternAddBool)(FcPattern*, const char*, FcBool);
  FcBool (*configSubstitute)(FcConfig*, FcPattern*, FcMatchKind);
  void (*defaultSubstitute)(FcPattern*);
  FcFontSet* (*fontSort)(FcConfig*, FcPattern*, FcBool, FcCharSet**, FcResult*);
  void (*fontSetDestroy)(FcFontSet*);
  FcResult (*patternGetString)(const FcPattern*, const char*, int, FcChar8**);
  FcResult (*patternGetInteger)(const FcPattern*, const char*, int, int*);
  FcResult (*patternGetCharSet)(const FcPattern*, const char*, int, FcCharSet**);
};

// libfontconfig and its configuration, loaded once for the process (never unloaded); config is
// null when either could not be had. Searches are one at a time (mu).
struct Fontconfig {
  FcApi api{};
  FcConfig* config = nullptr;
  std::mutex mu;

  Fontconfig() {
    void* lib = ::dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    bool all = true;
    auto get = [&](auto& fn, const char* sym) {
      void* p = ::dlsym(lib, sym);
      all = all && p;
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(p);
    };
    get(api.initLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
    get(api.patternCreate, "FcPatternCreate");
    get(api.patternDestroy, "FcPatternDestroy");
    get(api.charSetCreate, "FcCharSetCreate");
    get(api.charSetDestroy, "FcCharSetDestroy");
    get(api.charSetAddChar, "FcCharSetAddChar");
    get(api.charSetHasChar, "FcCharSetHasChar");
    get(api.patternAddCharSet, "FcPatternAddCharSet");
    get(api.patternAddString, "FcPatternAddString");
    get(api.patternAddBool, "FcPatternAddBool");
    get(api.configSubstitute, "FcConfigSubstitute");
    get(api.defaultSubstitute, "FcDefaultSubstitute");
    get(api.fontSort, "FcFontSort");
    get(api.fontSetDestroy, "FcFontSetDestroy");
    get(api.patternGetString, "FcPatternGetString");
    get(api.patternGetInteger, "FcPatternGetInteger");
    get(api.patternGetCharSet, "FcPatternGetCharSet");
    if (all) config = api.initLoadConfigAndFonts();
  }
};

Fontconfig& fontconfig() {
  static Fontconfig fc;
  return fc;
}

// The folders that the system's packages install fonts into; a file elsewhere (the user's
// ~/.local/share/fonts or ~/.fonts, a folder that a user's fonts.conf adds) is never read: the
// font rasteriser is not hardened against hostile files. /run/host is where Flatpak and Steam's
// container show the host system's folders.
constexpr std::string_view systemFolders[] = {
    "/usr/share/fonts/",          "/usr/local/share/fonts/", "/usr/share/X11/fonts/",
    "/usr/X11R6/lib/X11/fonts/",  "/run/host/fonts/",        "/run/host/local-fonts/",
    "/run/host/usr/share/fonts/", "/run/host/usr/local/share/fonts/",
};

// path with every link and "." or ".." resolved, when it lies in a system font folder; else "".
std::string systemFile(const char* path) {
  char* real = ::realpath(path, nullptr);
  if (!real) return "";
  std::string p = real;
  std::free(real);
  for (std::string_view dir : systemFolders)
    if (p.starts_with(dir)) return p;
  return "";
}

// Owners of fontconfig's objects.
template <class T, void (*FcApi::*Free)(T*)>
struct Owned {
  T* p;
  ~Owned() {
    if (p) (fontconfig().api.*Free)(p);
  }
};

}  // namespace

std::vector<FontFile> systemFonts(char32_t c) {
  std::vector<FontFile> out;
  Fontconfig& fc = fontconfig();
  if (!fc.config) return out;
  const FcApi& f = fc.api;
  std::lock_guard<std::mutex> lock(fc.mu);
  Owned<FcCharSet, &FcApi::charSetDestroy> cs{f.charSetCreate()};
  Owned<FcPattern, &FcApi::patternDestroy> pat{f.patternCreate()};
  if (!cs.p || !pat.p) return out;
  f.charSetAddChar(cs.p, FcChar32(c));
  f.patternAddCharSet(pat.p, FC_CHARSET, cs.p);
  f.patternAddString(pat.p, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  f.patternAddBool(pat.p, FC_SCALABLE, FcTrue);
  f.configSubstitute(fc.config, pat.p, FcMatchPattern);
  f.defaultSubstitute(pat.p);
  FcResult res = FcResultNoMatch;
  // Untrimmed: a user's font that has c must not hide a system one that has it too.
  Owned<FcFontSet, &FcApi::fontSetDestroy> set{f.fontSort(fc.config, pat.p, FcFalse, nullptr, &res)};
  if (!set.p) return out;
  for (int i = 0; i < set.p->nfont && out.size() < 2; i++) {
    FcPattern* font = set.p->fonts[i];
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    FcChar8* format = nullptr;
    int index = 0;
    if (f.patternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !f.charSetHasChar(has, FcChar32(c)))
      continue;
    if (f.patternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
    // Outline fonts that the rasteriser reads: TrueType and OpenType (CFF) outlines.
    if (f.patternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch) {
      std::string_view fmt = reinterpret_cast<const char*>(format);
      if (fmt != "TrueType" && fmt != "CFF") continue;
    }
    if (f.patternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    std::string path = systemFile(reinterpret_cast<const char*>(file));
    if (path.empty()) continue;
    // The low 16 bits number the font in a collection; the high ones a variable font's instance.
    FontFile ff{path, index & 0xFFFF};
    bool seen = false;
    for (const FontFile& o : out) seen = seen || o == ff;
    if (!seen) out.push_back(std::move(ff));
  }
  return out;
}
