/*
 * Checks a prepared item against the platform's limits before any call. Check gathers every
 * finding rather than stopping at the first. It measures the title and description with the two
 * UTF-8 counters and opens each picture file through PictureProblem. The publishing run also uses
 * PictureType to name the files it uploads.
 */
#include "publish/PublishCheck.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/TextCodec.h"

namespace vistrel {

std::string TPublishFinding::Text() const { return "宝贝 " + num_iid + "（" + Title + "）：" + Reason; }

// Steps over one UTF-8 sequence at a time. A malformed sequence is skipped by its broken length,
// or by one byte at least, and counts as one character, so the loop always advances.
size_t TPublishCheck::TextLength(const std::string& utf8) {
  size_t count = 0;
  for (size_t i = 0; i < utf8.size(); ++count) {
    size_t broken = 0;
    const size_t n = Utf8SequenceLength(std::string_view(utf8).substr(i), broken);
    i += n > 0 ? n : std::max<size_t>(broken, 1);
  }
  return count;
}

// A one-byte sequence counts 1 and any other, malformed ones included, counts 2: "ab汉" gives 1 + 1
// + 2 = 4.
int TPublishCheck::TitleLength(const std::string& utf8) {
  int length = 0;
  for (size_t i = 0; i < utf8.size();) {
    size_t broken = 0;
    const size_t n = Utf8SequenceLength(std::string_view(utf8).substr(i), broken);
    length += n == 1 ? 1 : 2;
    i += n > 0 ? n : std::max<size_t>(broken, 1);
  }
  return length;
}

std::string TPublishCheck::PictureType(const std::string& head) {
  if (head.rfind("\xFF\xD8\xFF", 0) == 0) return "jpg";
  if (head.rfind("\x89PNG\r\n\x1A\n", 0) == 0) return "png";
  if (head.rfind("GIF87a", 0) == 0 || head.rfind("GIF89a", 0) == 0) return "gif";
  return {};
}

// A file that opens but is shorter than 8 bytes is reported as not a picture, not as unreadable.
std::string TPublishCheck::PictureProblem(const std::string& file) {
  const std::string name = std::filesystem::path(file).filename().string();
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  char head[8] = {};
  if (ec || !in.read(head, sizeof head)) {
    if (!ec && size < sizeof head) return "图片 " + name + " 不是JPEG、PNG或GIF图片";
    return "图片 " + name + " 无法读取";
  }
  // Size is checked before type, so an oversized file gets only the size finding. KB are rounded
  // up: 3,146,753 bytes gives 3074 KB.
  if (size > kMaxPictureBytes)
    return "图片 " + name + " 大小为 " + std::to_string((size + 1023) / 1024) +
           " KB，超过3M的上限";
  if (PictureType(std::string(head, sizeof head)).empty())
    return "图片 " + name + " 不是JPEG、PNG或GIF图片";
  return {};
}

std::vector<TPublishFinding> TPublishCheck::Check(const TPreparedItem& item) {
  std::vector<TPublishFinding> found;
  auto add = [&](const std::string& reason) { found.push_back({item.num_iid, item.Title, reason}); };
  const TNewItemFields& f = item.Fields;
  if (const int n = TitleLength(f.title); n > kMaxTitle)
    add("标题长 " + std::to_string(n) + " 个字符（一个汉字算两个），超过60个字符的上限");
  if (const size_t n = TextLength(f.desc); n > kMaxDesc)
    add("描述长 " + std::to_string(n) + " 个字符，超过25000个字符的上限");
  // Units follow the header's constants, where 100 units are 0.01.
  if (item.Price.Units < kMinPriceUnits || item.Price.Units > kMaxPriceUnits)
    add("价格 " + item.Price.ToString() + " 元不在0.01至100000000元之间");
  if (item.MainPictureCount > kMaxMainPictures)
    add("有 " + std::to_string(item.MainPictureCount) + " 张主图，超过5张的上限");
  if (f.cid.empty()) add("没有类目（cid）");
  for (const auto* list : {&item.MainPictures, &item.PropPictures, &item.DescPictures})
    for (const TPublishPicture& p : *list)
      if (std::string why = PictureProblem(p.File); !why.empty()) add(why);
  return found;
}

}  // namespace vistrel
