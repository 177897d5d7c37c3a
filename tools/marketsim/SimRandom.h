#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel::marketsim {

// A small generator of our own: std distributions differ between standard libraries, and a
// catalogue must come out byte for byte the same for a seed wherever it is built.
class TSimRandom {
 public:
  explicit TSimRandom(uint64_t seed) : FState(seed) {}

  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n (0 when n is 0).
  uint64_t Below(uint64_t n) { return n == 0 ? 0 : Next() % n; }
  // lo <= result <= hi.
  int64_t Range(int64_t lo, int64_t hi) {
    return hi <= lo ? lo : lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1));
  }
  bool Chance(int percent) { return static_cast<int>(Below(100)) < percent; }
  template <typename T, size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }
  std::string Alnum(size_t length) {
    static constexpr std::string_view kChars =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string out;
    for (size_t i = 0; i < length; ++i) out += kChars[Below(kChars.size())];
    return out;
  }

 private:
  uint64_t FState;
};

// Mixes numbers into one seed, so that item 7 of shop 2 is the same whatever else is generated.
inline uint64_t MixSeed(uint64_t a, uint64_t b = 0, uint64_t c = 0) {
  TSimRandom r(a * 0x100000001B3ull ^ (b + 0x632BE59BD9B4E019ull) * 0x9E3779B97F4A7C15ull ^
               (c + 0x2545F4914F6CDD1Dull) * 0xC2B2AE3D27D4EB4Full);
  r.Next();
  return r.Next();
}

// FNV-1a over text: a stable seed for a path that no catalogue names.
inline uint64_t HashText(std::string_view text) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (unsigned char c : text) h = (h ^ c) * 0x100000001B3ull;
  return h;
}

}  // namespace vistrel::marketsim
