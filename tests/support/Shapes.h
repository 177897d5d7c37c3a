#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace vistrel::test {

// Inputs shaped to hurt rather than malformed: sizes no fuzzer grows to by small steps.
enum class TJsonShape {
  DeepArrays,    // [[[...]]], closed
  DeepObjects,   // {"a":{"a":...1...}}, closed
  OpenArrays,    // [[[[ ... never closed
  WideAndDeep,   // every level holds 8 siblings and the next level: [0,0,...,[0,0,...,[...]]]
  LongString,    // one string of n bytes
  LongNumber,    // one number of n digits
  ManySiblings,  // an array of n small objects
  ManyMembers,   // an object of n members, every name different
};

const char* ShapeName(TJsonShape shape);
// The shape at size `n` (its depth for the deep ones, its bytes or elements for the others).
std::string JsonShape(TJsonShape shape, size_t n);

// What one reader did with one input, measured in a child process of its own, so that a crash
// is a finding and not the end of the test program.
struct TShapeRun {
  bool Crashed = false;   // ended by a signal (or any exit status but 0)
  std::string Outcome;    // what the reader answered, as the child wrote it
  double CpuSeconds = 0;  // processor time of the reader alone (user and system)
  long PeakKiB = 0;       // the child's peak resident memory, input included
};

// Runs `reader` in a forked child: `prepare` builds the input first (not timed), `reader` is
// timed and answers a short text for the parent to check.
TShapeRun RunShape(const std::function<void()>& prepare,
                   const std::function<std::string()>& reader);
// The peak resident memory of a child that does nothing: what every TShapeRun starts from.
long BaselineKiB();

}  // namespace vistrel::test
