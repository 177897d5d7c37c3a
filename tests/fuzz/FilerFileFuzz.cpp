// Filer.dat as ReadData takes it: bytes in the installation's code page, then the JSON object.
#include "core/TextCodec.h"
#include "filter/FilerDescCls.h"
#include "fuzz/FuzzInput.h"

using namespace vistrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string raw(reinterpret_cast<const char*>(data), size);
  TFilerDescCls rules;
  if (!rules.LoadJson(AnsiToUtf8(raw))) return 0;
  // What was read must save and read back to the same rules.
  const std::string saved = rules.ToJson();
  TFilerDescCls again;
  FUZZ_CHECK(again.LoadJson(saved));
  FUZZ_CHECK(again.ToJson() == saved);
  std::string error;
  rules.PrepareRegEx(&error);
  return 0;
}
