/*
 * Builds the export test store: the constructor makes its queue the main thread, and rows for
 * tItem, tImgInfo and tDescImg go through the data module's shared qryTempA query, along with the
 * picture files a download would leave. Load reads an item back with its picture lists.
 * ReadExportLines and SplitTabs parse export files, and they fail the test, without stopping it,
 * on a missing UTF-16LE mark, a last line without a line end or a row not ended by a tab.
 */
#include "ExportFixture.h"

#include <gtest/gtest.h>

#include "core/CommonFuncs.h"
#include "core/MainThread.h"
#include "core/TextCodec.h"

namespace vistrel::test {

// Work posted to the main thread lands in Queue, which the tests serve; the destructor clears the
// registration again.
TExportStore::TExportStore() { SetMainThread(&Queue); }

TExportStore::~TExportStore() { SetMainThread(nullptr); }

void TExportStore::AddItem(const std::string& num_iid,
                           const std::map<std::string, TVariant>& columns) {
  // std::map keeps the keys sorted, so the column list and the parameter list built below come out
  // in the same order.
  std::map<std::string, TVariant> row = {
      {"num_iid", num_iid},        {"title", "测试宝贝 " + num_iid},
      {"cid", 50010850},           {"seller_cids", ",1,2,"},
      {"stuff_status", "new"},     {"location_state", "浙江"},
      {"location_city", "杭州"},   {"item_type", "fixed"},
      {"price", 12.5},             {"num", 5},
      {"valid_thru", 14},          {"freight_payer", "seller"},
      {"post_fee", 8},             {"ems_fee", 20},
      {"express_fee", 10.25},      {"has_invoice", 1},
      {"has_warranty", 0},         {"approve_status", "onsale"},
      {"has_showcase", 0},         {"list_time", "2023-05-06 07:08:09"},
      {"description", "<p>说明</p>"}, {"postage_id", 123},
      {"modified", "2023-06-07 08:09:10"},
      {"user_name", "卖家"},       {"ItemTag", "tag1"},
      {"IsimgAOk", 1},             {"IsimgBOk", 1},
  };
  // An entry of `columns` replaces a default or adds a column the defaults lack.
  for (const auto& [k, v] : columns) row[k] = v;
  std::string names, params;
  for (const auto& [k, v] : row) {
    // For the keys a and b, names becomes "a,b" and params ":a,:b".
    names += (names.empty() ? "" : ",") + k;
    params += (params.empty() ? ":" : ",:") + k;
  }
  // qryTempA is shared, so each method sets its SQL and clears the parameters left by the previous
  // statement.
  TQuery& q = Db.Data->qryTempA;
  q.SetSql("insert into tItem(" + names + ") values(" + params + ")");
  q.ClearParams();
  for (const auto& [k, v] : row) q.SetParam(k, v);
  q.ExecSql();
}

std::string TExportStore::AddPicture(const std::string& num_iid, int imgType, int position,
                                     const std::string& properties, bool withFile) {
  std::string name = NewGuidName();
  TQuery& q = Db.Data->qryTempA;
  q.SetSql(
      "insert into tImgInfo(position,id,num_iid,url,ImgType,IsLoadOk,FileName,properties) "
      "values(:position,:id,:num_iid,:url,:ImgType,1,:FileName,:properties)");
  q.ClearParams();
  q.SetParam("position", position);
  // The id is 1000 + position, so two pictures of one item at the same position get the same id.
  q.SetParam("id", 1000 + position);
  q.SetParam("num_iid", num_iid);
  q.SetParam("url", "http://img01.taobaocdn.com/" + name + ".jpg");
  q.SetParam("ImgType", imgType);
  q.SetParam("FileName", name);
  q.SetParam("properties", properties);
  q.ExecSql();
  // The content holds the name, so copies of different pictures can be told apart.
  if (withFile) WriteFile(ItemPictures() / (name + ".tbi"), "picture " + name);
  return name;
}

void TExportStore::AddDescPicture(const std::string& num_iid, const std::string& url,
                                  const std::string& fileName, const std::string& content) {
  TQuery& q = Db.Data->qryTempA;
  q.SetSql(
      "insert into tDescImg(num_iid,url,FileName,loadDate) "
      "values(:num_iid,:url,:FileName,datetime('now'))");
  q.ClearParams();
  q.SetParam("num_iid", num_iid);
  q.SetParam("url", url);
  q.SetParam("FileName", fileName);
  q.ExecSql();
  // With empty content, the row exists but its file does not.
  if (!content.empty()) WriteFile(DescPictures() / fileName, content);
}

std::unique_ptr<TItemData> TExportStore::Load(const std::string& num_iid) {
  TQuery& q = Db.Data->qryTempA;
  q.SetSql("select * from tItem where num_iid=:num_iid");
  q.ClearParams();
  q.SetParam("num_iid", num_iid);
  q.Open();
  auto item = TItemData::GetItemData(q);
  q.Close();
  // A null item is returned as it is, with no picture lists filled.
  if (item) {
    // Kinds 0 and 1, main and property pictures, filled in that order.
    item->FillImgList(0);
    item->FillImgList(1);
  }
  return item;
}

void TExportStore::SaveRules(tFilerOptions flags,
                             const std::function<void(TFilerDescCls&)>& edit) {
  TFilerDescCls rules;
  rules.SetFilerOption(flags);
  if (edit) edit(rules);
  // ASSERT_TRUE in a void function returns at once, failing the test, if the rules cannot be saved
  // to FilerFile().
  ASSERT_TRUE(rules.SaveData(TFilerDescCls::FilerFile()));
}

std::vector<std::string> ReadExportLines(const std::filesystem::path& file) {
  std::string raw = ReadFile(file);
  EXPECT_GE(raw.size(), 2u);
  EXPECT_EQ(raw.substr(0, 2), std::string("\xFF\xFE", 2)) << "no UTF-16LE mark";
  // The text after the two-byte mark is converted from UTF-16LE to UTF-8 before splitting.
  std::string text = ConvertCodePage(raw.substr(2), "UTF-16LE", "UTF-8");
  std::vector<std::string> lines;
  size_t start = 0;
  // Lines are split on '\n' alone. Text after the last '\n' is not returned, and the check below
  // fails the test when any remains.
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return lines;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cols;
  size_t start = 0;
  // "a\t\tb\t" gives {"a", "", "b"}, keeping the empty field. "a\tb" gives only {"a"} and fails
  // the check below.
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    cols.push_back(line.substr(start, tab - start));
  EXPECT_EQ(start, line.size()) << "the line does not end with a tab";
  return cols;
}

}  // namespace vistrel::test
