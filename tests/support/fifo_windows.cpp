// Named pipes for tests: Windows has none that live in a folder, so there are none here.
#include "support/fifo.h"

Fifo::Fifo(const std::string&) {}
Fifo::~Fifo() = default;
size_t Fifo::queued() const { return 0; }
uint64_t Fifo::drain(double) { return 0; }
