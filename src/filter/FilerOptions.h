#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

namespace vistrel {

// The option flags of a rule set; the ordinal of each is its bit in the stored word, so the
// order must never change.
enum Options : int {
  foMapFiler,
  foFuwuServerFiler,
  foDelWangWang,
  foChgWangWang,
  foDelItemLink,
  foDelItemLinkOnly,
  foLoadItemImg,
  foLoadPropImg,
  foLoadDecsImag,
  foRegExList,
  foDelNoFindImg,
  foAdjustPrice,
  foChgCount,
  foBeginTitleAdd,
  foEndTitleAdd,
  foRegExTitleKey,
  foBeginAddDesc,
  foOnlyExpTbPic,
  foAutoZipPic,
  foEndAddDesc,
};

constexpr int kFilerOptionCount = 20;

// A set of Options held as one word, bit n for ordinal n.
class tFilerOptions {
 public:
  static constexpr uint32_t kAllBits = (1u << kFilerOptionCount) - 1;

  constexpr tFilerOptions() = default;
  constexpr explicit tFilerOptions(uint32_t word) : FWord(word & kAllBits) {}
  constexpr tFilerOptions(std::initializer_list<Options> flags) {
    for (Options f : flags) Include(f);
  }

  // What a missing or unreadable Filer.dat gives: 395255.
  static constexpr tFilerOptions Default() {
    return {foMapFiler,        foFuwuServerFiler, foDelWangWang,  foDelItemLink,
            foDelItemLinkOnly, foLoadItemImg,     foLoadPropImg,  foLoadDecsImag,
            foRegExList,       foDelNoFindImg,    foOnlyExpTbPic, foAutoZipPic};
  }

  constexpr bool Contains(Options flag) const { return (FWord & Bit(flag)) != 0; }
  constexpr void Include(Options flag) { FWord |= Bit(flag); }
  constexpr void Exclude(Options flag) { FWord &= ~Bit(flag); }
  constexpr void Set(Options flag, bool on) { on ? Include(flag) : Exclude(flag); }
  constexpr uint32_t Word() const { return FWord; }
  constexpr bool Empty() const { return FWord == 0; }
  constexpr bool operator==(const tFilerOptions&) const = default;

 private:
  static constexpr uint32_t Bit(Options flag) { return 1u << static_cast<int>(flag); }
  uint32_t FWord = 0;
};

static_assert(tFilerOptions::Default().Word() == 395255);

// The flag's name as written in Filer.dat ("foMapFiler").
const char* FilerOptionName(Options flag);
// The flag of that exact name; false when there is none.
bool FilerOptionByName(const std::string& name, Options& flag);

}  // namespace vistrel
