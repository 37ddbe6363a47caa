// A slow disc for tests, through the file layer's read watch (watchFileReads): the reads of files
// under one folder pass only as far as the test lets them, counted, with the threads that made
// them. While it lives it is the process's read watch.
#pragma once

#include <memory>
#include <string>
#include <thread>

class ReadGate {
 public:
  // Every read under folder passes until hold.
  explicit ReadGate(const std::string& folder);
  ~ReadGate();  // lets every read pass and ends the watch
  ReadGate(const ReadGate&) = delete;
  ReadGate& operator=(const ReadGate&) = delete;

  // From here on no read passes until the test lets it.
  void hold();
  // Every read passes again.
  void release();
  // Lets n more reads pass, then waits (up to 60 s) until the reader is held at its next one: by
  // then it has taken everything it read. False when it did not come there.
  bool letThrough(int n);
  // Lets reads pass until `total` of them have passed in all, then holds as letThrough does.
  bool holdAt(int total);
  // The reads that passed so far.
  int passed() const;
  // The reads under folder made on thread t (passed or not).
  int madeOn(std::thread::id t) const;

  struct State;

 private:
  std::shared_ptr<State> s_;
};
