#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Pictures.h"
#include "SimText.h"

namespace vistrel::marketsim {

// What a picture's own bytes say it is.
struct TPictureFacts {
  TPictureFormat Format = TPictureFormat::Jpeg;
  int Width = 0, Height = 0;  // 0 when the header does not say
};
// JPEG, PNG or GIF by the file's signature; nothing for any other bytes.
std::optional<TPictureFacts> SniffPicture(std::string_view bytes);

// One stored picture file: in the picture space, or a main or property picture of an item.
struct TSpaceFile {
  int64_t Id = 0;
  std::string Path;  // "/_space/<user id>/<id>.<ext>"
  std::string Title;
  std::string Md5;
  size_t Size = 0;
  TPictureFacts Facts;
  int Position = 0;
  bool Major = false;
  std::string Properties;  // "pid:vid" of a property picture
};

enum class TImgResult { Ok, NoItem, TooMany };

// What the sellers' own shops hold: items published through item.add with their pictures, and
// the pictures of each shop's picture space. Kept apart from the catalogue, in memory.
// Thread-safe.
class TPictureSpace {
 public:
  static constexpr size_t kMaxMainPictures = 5;

  TSpaceFile AddPicture(const std::string& nick, const std::string& userId,
                        const std::string& title, const std::string& bytes,
                        const TPictureFacts& facts);
  // A new item with the parameters as sent; answers its num_iid and creation time.
  std::pair<int64_t, std::string> AddItem(const std::string& nick, const std::string& userId,
                                          const TParamList& fields);
  // A main picture: one at the same position is replaced, a sixth one refused.
  TImgResult AddItemImg(const std::string& nick, const std::string& numIid,
                        const std::string& bytes, const TPictureFacts& facts, int position,
                        bool major, TSpaceFile* stored);
  // A property picture: one of the same "pid:vid" is replaced.
  TImgResult AddPropImg(const std::string& nick, const std::string& numIid,
                        const std::string& properties, const std::string& bytes,
                        const TPictureFacts& facts, int position, TSpaceFile* stored);

  // A stored file by its path, with its content type.
  std::shared_ptr<const std::string> FindFile(const std::string& path,
                                              std::string* contentType) const;
  // GET /_published: one shop's, or (nick empty) every shop's, addresses under `base`.
  std::string PublishedJson(const std::string& nick, const std::string& base) const;

 private:
  struct TItem {
    int64_t NumIid = 0;
    std::string Created;
    TParamList Fields;
    std::vector<TSpaceFile> ItemImgs, PropImgs;
  };
  struct TShop {
    std::string Nick, UserId;
    std::vector<TSpaceFile> Pictures;
    std::vector<TItem> Items;
  };
  struct TBlob {
    std::string ContentType;
    std::shared_ptr<const std::string> Bytes;
  };

  TShop& ShopOf(const std::string& nick, const std::string& userId);
  TItem* FindItem(const std::string& nick, const std::string& numIid);
  TSpaceFile Store(const std::string& userId, const std::string& bytes, const TPictureFacts& facts);

  mutable std::mutex FLock;
  std::map<std::string, TShop> FShops;  // by nick
  std::map<std::string, TBlob> FFiles;  // by path
  int64_t FNextFile = 10000001;
  int64_t FNextItem = 900000000001;
};

}  // namespace vistrel::marketsim
