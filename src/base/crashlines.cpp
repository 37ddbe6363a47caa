// The crash entry, the stopped line and the message box's text, in fixed buffers.
#include "base/crashlines.h"

void panicEntry(FixedText& out, int64_t now, long offset, const char* what, const char* stack) {
  out.clear();
  addStamp(out, now, offset);
  out.add(" panic: ").add(what).add("\n").add(stack).endLine();
}

void stoppedLine(FixedText& out, int64_t now, long offset, const char* what) {
  out.clear();
  addStamp(out, now, offset);
  out.add(" stopped: ").add(what).endLine();
}

void stoppedBox(FixedText& out, const char* what, const char* logFile) {
  out.clear();
  out.add(stoppedBoxLead).add(what).add(stoppedBoxDetails).add(logFile);
}
