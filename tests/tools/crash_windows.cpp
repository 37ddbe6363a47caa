// crash on Windows: no faults of its own beyond the common ones (it has no bus errors).
#define CRASH_FN extern "C" __declspec(dllexport) __attribute__((noinline, used))
#include "crash.h"

bool systemFault(const std::string&) { return false; }

int main(int argc, char** argv) { return crashMain(argc, argv); }
