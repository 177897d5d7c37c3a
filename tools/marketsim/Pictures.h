#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace vistrel::marketsim {

enum class TPictureFormat { Jpeg, Png, Gif };

struct TPictureInfo {
  TPictureFormat Format = TPictureFormat::Jpeg;
  int Width = 400;
  int Height = 400;
  uint32_t Seed = 0;
  // A JPEG of noise whose file is larger than 2 MiB.
  bool Large = false;
};

std::string_view PictureFormatName(TPictureFormat format);
std::optional<TPictureFormat> PictureFormatOfName(std::string_view name);
std::string_view PictureContentType(TPictureFormat format);
// The format an address suggests by its ending (".png", ".gif", else JPEG).
TPictureFormat PictureFormatOfPath(std::string_view path);

// Makes picture files. Pixels come from a few cached bodies per size; each address gets its own
// bytes through a comment (JPEG COM segment, PNG tEXt chunk, GIF comment block) that names it, so
// ten thousand pictures cost little more than a copy each.
class TPictureFactory {
 public:
  std::shared_ptr<const std::string> Make(const TPictureInfo& shape, std::string_view tag);

 private:
  struct TBase {
    std::string Head;  // the bytes before the comment goes in
    std::string Tail;
  };
  using TKey = std::tuple<int, int, int, bool, uint32_t>;
  std::shared_ptr<const TBase> Base(const TPictureInfo& shape);

  std::mutex FLock;
  std::map<TKey, std::shared_ptr<const TBase>> FCache;
  size_t FCacheBytes = 0;
};

}  // namespace vistrel::marketsim
