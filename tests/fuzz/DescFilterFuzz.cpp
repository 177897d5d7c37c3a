// A description through the filter chain: once with the default rules, once with the flags,
// replacement rules, prefix, suffix and contact name the input chooses.
//   input: flag word (4 bytes), then texts separated by byte 0x01: description, nick, prefix,
//   suffix, then pattern/replacement pairs.
#include "filter/FilerDescCls.h"
#include "fuzz/FuzzInput.h"

using namespace vistrel;
using vistrel::fuzz::TFuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in(data, size);
  const uint32_t word = in.Take<uint32_t>();
  const std::string desc = in.TakeText();

  std::string result, error;
  TFilerDescCls defaults;
  // Only a description past the limits may fail the default rules, and it says so.
  if (!defaults.DoFiler(desc, tFilerOptions::Default(), result, &error))
    FUZZ_CHECK(error.rfind("描述被拒绝：HTML ", 0) == 0);

  TFilerDescCls rules;
  rules.SetNick(in.TakeText());
  rules.BeginAddDesc = in.TakeText();
  rules.EndAddDesc = in.TakeText();
  for (int i = 0; i < 4 && in.Left() > 0; ++i) {
    std::string pattern = in.TakeText();
    rules.MyRegExList().push_back({pattern, in.TakeText()});
  }
  tFilerOptions flags(word);
  rules.PrepareRegEx(&error);
  rules.DoFiler(desc, flags, result, &error);
  flags.Include(foRegExList);
  rules.DoFiler(desc, flags, result, &error);
  return 0;
}
