#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace vistrel {

class TdmData;

// How far one copy of an item in an own shop has come.
enum class TPubStep : int {
  None = 0,     // nothing sent yet, or description pictures only (see the picture rows)
  Adding = 1,   // the item was being added: whether the platform took it is not known
  Added = 2,    // the item is in the shop (new_iid); its pictures follow
  Complete = 3  // every picture is in place
};
enum class TPubState : int { Open = 0, Published = 1, Failed = 2 };

// Kinds of picture rows: a description picture and its path in the picture space, a main
// picture (by position) and a property picture (by property value) sent to the new item.
enum class TPubPicture : int { Desc = 0, Main = 1, Prop = 2 };

// One copy of a stored item in an own shop.
struct TPublication {
  int64_t PubID = 0;
  std::string num_iid;  // the stored item
  int32_t ShopID = 0;
  std::string new_iid;  // the item's id in the own shop, once added
  TPubState State = TPubState::Open;
  TPubStep Step = TPubStep::None;
  std::string StepTime;
  std::string LastError;
};

// The record of publications (tPublication, tPublishPicture); main thread only. Every write is
// committed when it returns, so a run killed after it finds it. No operation raises: failures
// answer false (or -1) with the reason in LastError().
class TPublicationStore {
 public:
  explicit TPublicationStore(TdmData& data) : FData(data) {}

  // The latest copy of `num_iid` in the shop: 1 found, 0 none, -1 failure.
  int Latest(const std::string& num_iid, int32_t shopId, TPublication& pub);
  // A new row for `pub` (PubID set).
  bool Create(TPublication& pub);
  // Writes state, step, new id and last error of `pub`, stamping the step's time.
  bool Update(TPublication& pub);
  // The picture rows of one kind: source -> path.
  bool Pictures(int64_t pubId, TPubPicture kind, std::map<std::string, std::string>& rows);
  bool AddPicture(int64_t pubId, TPubPicture kind, const std::string& source,
                  const std::string& path = {});
  // The path a description picture of `source` already has in the shop's picture space (sent
  // for any copy published there): 1 found, 0 none, -1 failure.
  int ShopDescPicture(int32_t shopId, const std::string& source, std::string& path);

  const std::string& LastError() const { return FLastError; }

 private:
  TdmData& FData;
  std::string FLastError;
};

}  // namespace vistrel
