#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vistrel::fuzz {

// Takes typed values off the front of a fuzz input; an exhausted input answers zeros and empty
// texts, so every input decodes to some value.
class TFuzzInput {
 public:
  TFuzzInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

  size_t Left() const { return FSize - FPos; }

  template <class T>
  T Take() {
    T value{};
    size_t n = sizeof(T) < Left() ? sizeof(T) : Left();
    std::memcpy(&value, FData + FPos, n);
    FPos += n;
    return value;
  }
  bool TakeBool() { return Take<uint8_t>() & 1; }

  // A text up to the next separator byte 0x01 (or the end).
  std::string TakeText() {
    const size_t start = FPos;
    while (FPos < FSize && FData[FPos] != 0x01) ++FPos;
    std::string text(reinterpret_cast<const char*>(FData + start), FPos - start);
    if (FPos < FSize) ++FPos;
    return text;
  }
  std::string TakeRest() {
    std::string text(reinterpret_cast<const char*>(FData + FPos), Left());
    FPos = FSize;
    return text;
  }

 private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// A broken promise of the code under test: a crash the fuzzer keeps, and a failed replay test.
#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

}  // namespace vistrel::fuzz
