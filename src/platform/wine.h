// Whether this program runs under Wine (or Proton, which is Wine): there the registry and the
// folders it names belong to the prefix, not to the computer's own programs.
#pragma once

// True when Wine's ntdll is loaded (it exports wine_get_version, which Windows' does not); always
// false on other systems.
bool runningUnderWine();
