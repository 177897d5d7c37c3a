/*
 * Checks what TItemExpentTools writes for the layouts kExpTb5, kExpTb4 and kExpPaipai: their
 * header lines, the file's encoding and line ends, and the value each column gets from a stored
 * item. The LayoutTest fixture writes one item into a fresh file through WriteHard, WriteLnData
 * and Finish, in that order. It then reads the lines back and maps header names to values, so each
 * test checks columns by name. Table cases cover one column rule each; the other tests cover
 * breaks in text values, picture strings, the kExpPaipai description file, and filter rules on
 * title, price and quantity.
 */
#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "core/CommonFuncs.h"
#include "core/TextCodec.h"
#include "export/ExportLayout.h"
#include "export/ItemExpentTools.h"

using namespace vistrel;
using vistrel::test::ReadExportLines;
using vistrel::test::SplitTabs;

namespace {

// The headers as the assistants expect them, written out in full.
const char* const kTb5Keys =
    "title\tcid\tseller_cids\tstuff_status\tlocation_state\tlocation_city\titem_type\tprice\t"
    "auction_increment\tnum\tvalid_thru\tfreight_payer\tpost_fee\tems_fee\texpress_fee\t"
    "has_invoice\thas_warranty\tapprove_status\thas_showcase\tlist_time\tdescription\t"
    "cateProps\tpostage_id\thas_discount\tmodified\tupload_fail_msg\tpicture_status\t"
    "auction_point\tpicture\tvideo\tskuProps\tinputPids\tinputValues\touter_id\tpropAlias\t"
    "auto_fill\tnum_id\tlocal_cid\tnavigation_type\tuser_name\tsyncStatus\t"
    "is_lighting_consigment\tis_xinpin\tfoodparame\tfeatures\tglobal_stock_type\t"
    "sub_stock_type\tsell_promise\titem_size\titem_weight\t";
// The names line of kExpTb5, its third header line; Export maps each value to its column through
// these names.
const char* const kTb5Names =
    "宝贝名称\t宝贝类目\t店铺类目\t新旧程度\t省\t城市\t出售方式\t宝贝价格\t加价幅度\t宝贝数量\t"
    "有效期\t运费承担\t平邮\tEMS\t快递\t发票\t保修\t放入仓库\t橱窗推荐\t开始时间\t宝贝描述\t"
    "宝贝属性\t邮费模版ID\t会员打折\t修改时间\t上传状态\t图片状态\t返点比例\t新图片\t视频\t"
    "销售属性组合\t用户输入ID串\t用户输入名-值对\t商家编码\t销售属性别名\t代充类型\t数字ID\t"
    "本地ID\t宝贝分类\t账户名称\t宝贝状态\t闪电发货\t新品\t食品专项\t尺码库\t库存类型\t"
    "库存计数\t退换货承诺\t物流体积\t物流重量\t";
// For kExpTb4 this names line is the whole header; there is no version line and no keys line.
const char* const kTb4Names =
    "宝贝名称\t宝贝类目\t店铺类目\t新旧程度\t省\t城市\t出售方式\t宝贝价格\t加价幅度\t宝贝数量\t"
    "有效期\t运费承担\t平邮\tEMS\t快递\t付款方式\t支付宝\t发票\t保修\t闪电发货\t自动重发\t"
    "放入仓库\t橱窗推荐\t开始时间\t心情故事\t宝贝描述\t宝贝图片\t宝贝属性\t团购价\t"
    "最小团购件数\t邮费模版ID\t会员打折\t修改时间\t上传状态\t图片状态\t返点比例\t新图片\t视频\t"
    "销售属性组合\t用户输入ID串\t用户输入名-值对\t商家编码\t销售属性别名\t代充类型\t宝贝编号\t"
    "数字ID\t";
// The kExpPaipai header is likewise a single names line.
const char* const kPaipaiNames =
    "id\t商品名称\t出售方式\t商品类目\t店铺类目\t商品数量\t商品重量\t有效期\t定时上架\t新旧程度\t"
    "价格\t加价幅度\t省\t市\t运费承担\t平邮\t快递\tEMS\t购买限制\t付款方式\t有发票\t有保修\t"
    "支持财付通\t自动重发\t错误原因\t图片\t图片2\t图片3\t图片4\t图片5\t商品详情\t上架选项\t"
    "皮肤风格\t属性\t诚保\t假一陪三\t橱窗\t库存属性\t产品ID\t商家编码\t尺码对照表\t版本\t"
    "货到付款运费模板\t快速发货\t7天免邮包退\t";

// Writes one item's line in a layout and answers its values by column name.
class LayoutTest : public ::testing::Test {
 protected:
  std::map<std::string, std::string> Export(int expType, const std::string& num_iid,
                                            const std::string* desc = nullptr) {
    // A fresh empty list is used; the item is written directly with WriteLnData and never runs as
    // a job.
    auto list = std::make_shared<TItemExpentList>();
    // The counter gives each call its own file, out1.csv, out2.csv and so on, so a second export
    // in one test never meets the file the first one wrote.
    const std::string file = (Store.Out / ("out" + std::to_string(++FRuns) + ".csv")).string();
    auto tools = TItemExpentTools::Create(list, TItemExpentOption::Create(file, expType));
    EXPECT_TRUE(tools);
    if (!tools) return {};
    auto item = Store.Load(num_iid);
    // The tools write desc, so it is filled from the stored description unless the test passes its
    // own text.
    item->desc = desc ? *desc : item->description;
    tools->WriteHard();
    std::string error;
    EXPECT_TRUE(tools->WriteLnData(*item, &error)) << error;
    EXPECT_TRUE(tools->Finish());
    // The item and the file path are kept so a test can inspect both after the export.
    LastItem = std::move(item);
    LastPackage = file;
    auto lines = ReadExportLines(file);
    const size_t nameLine = expType == kExpTb5 ? 2 : 0;
    EXPECT_EQ(lines.size(), nameLine + 2);
    if (lines.size() != nameLine + 2) return {};
    auto names = SplitTabs(lines[nameLine]), values = SplitTabs(lines.back());
    // The array is indexed by layout number and holds 50, 46 and 45 columns in the order kExpTb5,
    // kExpTb4, kExpPaipai. This relies on those constants being 0, 1 and 2, as kColumns and
    // kHeaderLines below do too.
    const size_t columns[] = {50, 46, 45};
    EXPECT_EQ(names.size(), columns[expType]);
    EXPECT_EQ(values.size(), columns[expType]);
    std::map<std::string, std::string> byName;
    // If a header name appeared twice, the later column's value would replace the earlier one in
    // the map.
    for (size_t i = 0; i < names.size() && i < values.size(); ++i) byName[names[i]] = values[i];
    return byName;
  }

  test::TExportStore Store;
  std::unique_ptr<TItemData> LastItem;
  std::string LastPackage;
  int FRuns = 0;
};

}  // namespace

TEST(ExportHeader, HeaderLinesOfTheThreeLayouts) {
  EXPECT_EQ(TItemExpentTools::GetHardStr(kExpTb5),
            std::string("version 1.00\n") + kTb5Keys + "\n" + kTb5Names);
  EXPECT_EQ(TItemExpentTools::GetHardStr(kExpTb4), kTb4Names);
  EXPECT_EQ(TItemExpentTools::GetHardStr(kExpPaipai), kPaipaiNames);
  // A layout number outside the three gives an empty header.
  EXPECT_EQ(TItemExpentTools::GetHardStr(3), "");
  EXPECT_EQ(ExportLayoutColumns(kExpTb5).size(), 50u);
  EXPECT_EQ(ExportLayoutColumns(kExpTb4).size(), 46u);
  EXPECT_EQ(ExportLayoutColumns(kExpPaipai).size(), 45u);
}

TEST_F(LayoutTest, FileIsUtf16WithMarkTabsAndLineFeeds) {
  Store.AddItem("1001");
  Export(kExpTb5, "1001");
  const std::string raw = test::ReadFile(LastPackage);
  // The mark, then "version 1.00" and a bare line feed, two bytes a character.
  const std::string start("\xFF\xFEv\0e\0r\0s\0i\0o\0n\0 \0001\0.\0000\0000\0\n\0", 28);
  EXPECT_EQ(raw.substr(0, start.size()), start);
  // Every character takes two bytes, so a whole file has an even size.
  EXPECT_EQ(raw.size() % 2, 0u);
  // The data line ends with a trailing tab and a bare line feed, just as the header strings end
  // with a tab.
  EXPECT_EQ(raw.substr(raw.size() - 4), std::string("\t\0\n\0", 4));
  EXPECT_EQ(raw.find(std::string("\r\0", 2)), std::string::npos);
  // The two-byte mark is skipped before converting the rest to UTF-8.
  const std::string text = ConvertCodePage(raw.substr(2), "UTF-16LE", "UTF-8");
  // "version 1.00\n" is 13 characters, so searching from index 13 finds the end of the keys line;
  // the next line feed after that ends the names line. The substring therefore holds exactly the
  // three header lines.
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n', 13) + 1) + 1),
            std::string("version 1.00\n") + kTb5Keys + "\n" + kTb5Names + "\n");
  auto lines = ReadExportLines(LastPackage);
  // Three header lines plus the single data line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(SplitTabs(lines[3]).size(), 50u);
}

// One column of one layout for an item whose stored row differs from the plain one in
// `Columns`.
struct TValueCase {
  const char* Name;
  int ExpType;
  // Column values that replace those of the plain stored row; an empty map keeps the plain row.
  std::map<std::string, TVariant> Columns;
  const char* Column;
  // The exact text expected in the file, quotes included.
  const char* Expected;
};

class ValueRuleTest : public LayoutTest, public ::testing::WithParamInterface<TValueCase> {};

TEST_P(ValueRuleTest, ColumnValue) {
  const TValueCase& c = GetParam();
  Store.AddItem("1001", c.Columns);
  auto values = Export(c.ExpType, "1001");
  ASSERT_TRUE(values.count(c.Column)) << c.Column;
  EXPECT_EQ(values[c.Column], c.Expected);
}

// Text columns are quoted with inner quotes doubled, except the title, which keeps its quotes as
// they are. Prices print in their shortest form, so 12.50 gives 12.5. Status words map per layout
// regardless of case: NEW, new and New all count as new. An empty status counts as used, and an
// empty freight payer counts as the buyer.
const TValueCase kValueCases[] = {
    {"StringQuotesDoubled", kExpTb5, {{"seller_cids", "a\"b"}}, "店铺类目", "\"a\"\"b\""},
    {"TitleQuotedInnerQuoteKept", kExpTb5, {{"title", "say \"hi\""}}, "宝贝名称",
     "\"say \"hi\"\""},
    {"EmptyTitleIsTwoQuotes", kExpTb5, {{"title", ""}}, "宝贝名称", "\"\""},
    {"EmptyStringIsEmptyColumn", kExpTb5, {{"outer_id", ""}}, "商家编码", ""},
    {"NullStringIsEmptyColumn", kExpTb5, {}, "宝贝属性", ""},
    {"PriceShortest", kExpTb5, {{"price", 12.50}}, "宝贝价格", "12.5"},
    {"PriceWhole", kExpTb5, {{"price", 10}}, "宝贝价格", "10"},
    {"CurrencyColumn", kExpTb5, {{"express_fee", 10.25}}, "快递", "10.25"},
    {"IntegerColumn", kExpTb5, {{"cid", 50010850}}, "宝贝类目", "50010850"},
    {"BooleanTrue", kExpTb5, {{"has_invoice", 1}}, "发票", "1"},
    {"BooleanFalse", kExpTb5, {{"has_warranty", 0}}, "保修", "0"},
    {"Quantity", kExpTb5, {{"num", 7}}, "宝贝数量", "7"},
    {"PostageIdAlwaysZero", kExpTb5, {{"postage_id", 123}}, "邮费模版ID", "0"},
    {"UserNameEmpty", kExpTb5, {{"user_name", "卖家"}}, "账户名称", ""},
    {"NoSuchFieldEmpty", kExpTb5, {}, "加价幅度", ""},
    {"ListTimeFullTime", kExpTb5, {{"list_time", "2023-05-06 07:08:09"}}, "开始时间",
     "\"2023-05-06 07:08:09\""},
    {"ModifiedFullTime", kExpTb4, {{"modified", "2023-06-07 08:09:10"}}, "修改时间",
     "\"2023-06-07 08:09:10\""},
    {"Tb5NewIsZero", kExpTb5, {{"stuff_status", "NEW"}}, "新旧程度", "0"},
    {"Tb5UsedIsOne", kExpTb5, {{"stuff_status", "second"}}, "新旧程度", "1"},
    {"Tb5EmptyStatusIsOne", kExpTb5, {{"stuff_status", ""}}, "新旧程度", "1"},
    {"Tb4NewIsZero", kExpTb4, {{"stuff_status", "new"}}, "新旧程度", "0"},
    {"PaipaiNewIsOne", kExpPaipai, {{"stuff_status", "New"}}, "新旧程度", "1"},
    {"PaipaiUsedIsTwo", kExpPaipai, {{"stuff_status", "unused"}}, "新旧程度", "2"},
    {"Tb5ItemType", kExpTb5, {{"item_type", "auction"}}, "出售方式", "0"},
    {"Tb4ItemType", kExpTb4, {{"item_type", "fixed"}}, "出售方式", "\"b\""},
    {"PaipaiItemType", kExpPaipai, {{"item_type", "fixed"}}, "出售方式", "\"b\""},
    {"Tb5SellerPays", kExpTb5, {{"freight_payer", "SELLER"}}, "运费承担", "1"},
    {"Tb5BuyerPays", kExpTb5, {{"freight_payer", "buyer"}}, "运费承担", "2"},
    {"Tb4SellerPays", kExpTb4, {{"freight_payer", "seller"}}, "运费承担", "0"},
    {"Tb4BuyerPays", kExpTb4, {{"freight_payer", "buyer"}}, "运费承担", "1"},
    {"PaipaiSellerPays", kExpPaipai, {{"freight_payer", "seller"}}, "运费承担", "1"},
    {"PaipaiBuyerPays", kExpPaipai, {{"freight_payer", ""}}, "运费承担", "2"},
    {"Tb5OnSale", kExpTb5, {{"approve_status", "OnSale"}}, "放入仓库", "0"},
    {"Tb5InStock", kExpTb5, {{"approve_status", "instock"}}, "放入仓库", "1"},
    {"Tb4InStock", kExpTb4, {{"approve_status", "instock"}}, "放入仓库", "1"},
    {"Tb4ItemNumberEmpty", kExpTb4, {}, "宝贝编号", ""},
    {"Tb4NumericIdEmpty", kExpTb4, {}, "数字ID", ""},
    {"PaipaiProductIdEmpty", kExpPaipai, {}, "产品ID", ""},
    {"PaipaiIdMinusOne", kExpPaipai, {}, "id", "-1"},
    {"PaipaiVersion", kExpPaipai, {}, "版本", "\"拍拍助理 [105]\""},
    {"PaipaiWeight", kExpPaipai, {{"item_weight", "1.5"}}, "商品重量", "\"1.5\""},
};

INSTANTIATE_TEST_SUITE_P(Layouts, ValueRuleTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LayoutTest, DescriptionStaysOnOneLineInItsColumn) {
  Store.AddItem("1001");
  // "a\r\nb" should give "ab", while a lone \n, \r or \t gives a blank. The quotes inside the
  // description stay as they are and the column is not quoted.
  const std::string desc = "<p>a\r\nb\nc\rd\te</p>\r\n<p>\"q\"</p>";
  auto values = Export(kExpTb5, "1001", &desc);
  EXPECT_EQ(values["宝贝描述"], "<p>ab c d e</p><p>\"q\"</p>");
  EXPECT_EQ(values["宝贝属性"], "");  // the column after it is still in place
}

// A tab or a line break in any text value would start a new column or end the record for
// every reader of the file; it becomes a blank, and a CRLF pair goes, as in the description.
TEST_F(LayoutTest, BreaksInTextValuesKeepEveryLineWhole) {
  // "properties" is not a column of its own; it is checked inside the picture string of a property
  // picture.
  const std::string kFields[] = {
      "title",      "seller_cids", "location_state", "location_city",     "cateProps",
      "skuProps",   "inputPids",   "inputValues",    "outer_id",          "propAlias",
      "auto_fill",  "features",    "item_size",      "global_stock_type", "item_weight",
      "properties",  // of a property picture, in the picture string
  };
  const std::pair<std::string, std::string> kBreaks[] = {
      {"\t", "A B"}, {"\n", "A B"}, {"\r", "A B"}, {"\r\n", "AB"}, {"\n\r", "A  B"}};
  struct TCase {
    std::string Field, Text, Expected;
  };
  std::vector<TCase> cases;
  for (const std::string& field : kFields) {
    for (const auto& [brk, expected] : kBreaks) {
      // Ids count up from 2000 by case index, so every field and break pair gets its own item; the
      // write loop below reloads them by the same numbering.
      const std::string id = std::to_string(2000 + cases.size());
      if (field == "properties") {
        Store.AddItem(id);
        Store.AddPicture(id, 1, 0, "A" + brk + "B");
      } else {
        Store.AddItem(id, {{field, "A" + brk + "B"}});
      }
      cases.push_back({field, brk, expected});
    }
  }

  // kExpTb5 has three header lines and the others one; both arrays follow the layout numbers 0, 1
  // and 2.
  const size_t kColumns[] = {50, 46, 45}, kHeaderLines[] = {3, 1, 1};
  for (int expType : {kExpTb5, kExpTb4, kExpPaipai}) {
    SCOPED_TRACE("layout " + std::to_string(expType));
    auto list = std::make_shared<TItemExpentList>();
    const std::string file = (Store.Out / ("breaks" + std::to_string(expType) + ".csv")).string();
    auto tools = TItemExpentTools::Create(list, TItemExpentOption::Create(file, expType));
    ASSERT_TRUE(tools);
    tools->WriteHard();
    for (size_t i = 0; i < cases.size(); ++i) {
      auto item = Store.Load(std::to_string(2000 + i));
      item->desc = item->description;
      std::string error;
      ASSERT_TRUE(tools->WriteLnData(*item, &error)) << error;
    }
    ASSERT_TRUE(tools->Finish());
    auto lines = ReadExportLines(file);
    ASSERT_EQ(lines.size(), kHeaderLines[expType] + cases.size());
    const auto& layout = ExportLayoutColumns(expType);
    for (size_t i = 0; i < cases.size(); ++i) {
      const TCase& c = cases[i];
      const std::string& line = lines[kHeaderLines[expType] + i];
      SCOPED_TRACE(c.Field + " with " + ::testing::PrintToString(c.Text));
      EXPECT_EQ(line.find('\r'), std::string::npos);
      auto values = SplitTabs(line);
      ASSERT_EQ(values.size(), kColumns[expType]);
      const std::string key = c.Field == "properties" ? "picture" : c.Field;
      for (size_t k = 0; k < layout.size(); ++k) {
        // Layout keys are matched to field names without regard to case. A field that a layout
        // does not carry matches no column and is not checked there.
        if (LowerAscii(layout[k].Key) != LowerAscii(key)) continue;
        if (c.Field == "properties") {
          // The property picture's text comes last in its picture string, ending in "|;", as the
          // picture-string test below shows.
          EXPECT_TRUE(values[k].ends_with(":" + c.Expected + "|;")) << values[k];
        } else {
          // None of these texts contains a quote, so the expected value is simply the text in
          // quotes.
          EXPECT_EQ(values[k], "\"" + c.Expected + "\"");
        }
      }
    }
  }
}

TEST_F(LayoutTest, PictureStringsOfThreeMainAndOnePropertyPicture) {
  Store.AddItem("1001");
  // The expected strings below show the third argument as the position field, and the second
  // choosing between main and property pictures.
  std::string a = Store.AddPicture("1001", 0, 0), b = Store.AddPicture("1001", 0, 1),
              c = Store.AddPicture("1001", 0, 2);
  std::string p = Store.AddPicture("1001", 1, 0, "1627207:28341");
  Store.AddItem("1002");
  // A picture of another item must not enter 1001's lists.
  Store.AddPicture("1002", 0, 0);  // another item's picture stays out

  auto item = Store.Load("1001");
  ASSERT_TRUE(item);
  ASSERT_EQ(item->item_imgs.size(), 3u);
  ASSERT_EQ(item->prop_imgs.size(), 1u);
  EXPECT_EQ(item->picture5,
            a + ":1:0:|;" + b + ":1:1:|;" + c + ":1:2:|;" + p + ":2:0:1627207:28341|;");
  EXPECT_EQ(item->picture4,
            a + ":0:0:|;" + b + ":0:1:|;" + c + ":0:2:|;" + p + ":1:0:1627207:28341|;");
  // kExpTb5 gets one "1;" per picture, four here; kExpTb4 gets an empty status.
  EXPECT_EQ(item->picture_status5, "1;1;1;1;");
  EXPECT_EQ(item->picture_status4, "");

  auto tb5 = Export(kExpTb5, "1001");
  EXPECT_EQ(tb5["新图片"], item->picture5);
  EXPECT_EQ(tb5["图片状态"], "1;1;1;1;");
  auto tb4 = Export(kExpTb4, "1001");
  EXPECT_EQ(tb4["新图片"], item->picture4);
  EXPECT_EQ(tb4["图片状态"], "");
  auto paipai = Export(kExpPaipai, "1001");
  // kExpPaipai puts one main picture per column, quoted and with ".jpg" added. With three main
  // pictures, 图片4 and 图片5 stay empty, and the property picture does not take a column.
  EXPECT_EQ(paipai["图片"], "\"" + a + ".jpg\"");
  EXPECT_EQ(paipai["图片3"], "\"" + c + ".jpg\"");
  EXPECT_EQ(paipai["图片4"], "");
  EXPECT_EQ(paipai["图片5"], "");
}

TEST_F(LayoutTest, ItemWithoutPicturesHasEmptyPictureColumns) {
  Store.AddItem("1001");
  auto tb5 = Export(kExpTb5, "1001");
  EXPECT_EQ(tb5["新图片"], "");
  EXPECT_EQ(tb5["图片状态"], "");
  auto paipai = Export(kExpPaipai, "1001");
  EXPECT_EQ(paipai["图片"], "");
}

TEST_F(LayoutTest, PaipaiWritesTheDescriptionFileInGbk) {
  Store.AddItem("1001");
  const std::string desc = "<p>宝贝说明</p>";
  auto values = Export(kExpPaipai, "1001", &desc);
  const std::string descFile = values["商品详情"];
  // Two quotes, 32 hex characters and ".htm" make 38 characters.
  ASSERT_EQ(descFile.size(), 2 + 32 + 4u) << descFile;
  EXPECT_EQ(descFile.substr(descFile.size() - 5), ".htm\"");
  // Characters 1 to 32 are lowercase hex digits; the first other character, at index 33, is the
  // dot of ".htm".
  EXPECT_EQ(descFile.find_first_not_of("0123456789abcdef", 1), 33u);
  // The description file lies in a folder named after the export file's stem; it is out1 because
  // this is the test's first Export call.
  const auto path = Store.Out / "out1_描述图片" / descFile.substr(1, descFile.size() - 2);
  // The file holds the description's GBK bytes, not UTF-8.
  EXPECT_EQ(test::ReadFile(path), ConvertCodePage(desc, "UTF-8", "GBK"));
}

TEST_F(LayoutTest, TitleAndPriceAndQuantityFollowTheRules) {
  Store.SaveRules(tFilerOptions{foBeginTitleAdd, foEndTitleAdd, foRegExTitleKey, foAdjustPrice,
                                foChgCount},
                  [](TFilerDescCls& r) {
                    r.BeginTitleAdd = "[";
                    r.EndTitleAdd = "]";
                    r.RegExTitleKey.push_back({"b", "x"});
                    r.AdjustPriceType = 1;
                    // TCurrency is fixed-point, so multiplying by kScale makes this rate 15.
                    r.AdjustPriceRate = TCurrency{15 * TCurrency::kScale};
                    r.ChgCount = 99;
                  });
  Store.AddItem("1001", {{"title", "abc"}, {"price", 10}});
  auto values = Export(kExpTb5, "1001");
  // The regex rule turns "abc" into "axc" before the begin and end texts wrap it.
  EXPECT_EQ(values["宝贝名称"], "\"[axc]\"");
  EXPECT_EQ(values["宝贝价格"], "12");
  // ChgCount replaces the stored quantity in the exported column.
  EXPECT_EQ(values["宝贝数量"], "99");
}
