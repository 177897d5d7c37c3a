// Catalogues: generated ones are the same for the same seed; loaded ones are checked.
#include <gtest/gtest.h>

#include <set>

#include "Catalogue.h"
#include "CatalogueGen.h"
#include "support/TempDir.h"

namespace vistrel::marketsim {
namespace {

// Adopts a generated catalogue and fails the test with the adoption error if it is refused.
// Returns the text dump, for cases where only the bytes matter.
std::string Generated(const TGenOptions& o) {
  TCatalogue c;
  std::string error;
  EXPECT_TRUE(c.Adopt(GenerateCatalogue(o), &error)) << error;
  return c.DumpText();
}

// Runs the built program three times with --dump-catalogue. The same seed twice must give
// identical bytes, and another seed different bytes.
TEST(MarketSimCatalogue, TheProgramDumpsTheSameBytesForTheSameSeed) {
  test::TTempDir dir;
  // Writes each dump into the temporary directory and reads it back. A nonzero exit status fails
  // the expectation, but the file is still read.
  auto dump = [&](const std::string& name, const std::string& args) {
    std::string path = (dir / name).string();
    EXPECT_EQ(test::RunCommand(std::string(VISTREL_BIN_DIR) + "/vistrel-marketsim " + args +
                               " --dump-catalogue " + path),
              0);
    return test::ReadFile(path);
  };
  std::string a = dump("a.json", "--seed 7 --shops 2 --items 5");
  std::string b = dump("b.json", "--seed 7 --shops 2 --items 5");
  std::string c = dump("c.json", "--seed 8 --shops 2 --items 5");
  // Keeps two empty or near-empty dumps from passing the equality check.
  ASSERT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);

  // A dump loads back unchanged, so a generated catalogue can be edited and served.
  TCatalogue loaded;
  std::string error;
  ASSERT_TRUE(loaded.LoadFile((dir / "a.json").string(), &error)) << error;
  EXPECT_EQ(loaded.DumpText(), a);
  // 2 shops times 5 items gives 10.
  EXPECT_EQ(loaded.ItemCount(), 10u);
}

// Checks the per-shop counts, the pictures per item and the description size. Every picture
// address in a description must resolve to a picture shape the catalogue knows.
TEST(MarketSimCatalogue, GeneratedItemsFollowTheOptions) {
  TGenOptions o;
  o.Shops = 3;
  o.ItemsPerShop = 40;
  o.Pictures = 4;
  o.LargeEvery = 20;
  TCatalogue c;
  std::string error;
  ASSERT_TRUE(c.Adopt(GenerateCatalogue(o), &error)) << error;
  ASSERT_EQ(c.Shops().size(), 3u);
  std::set<std::string> nicks, ids;
  int large = 0;
  for (const auto& shop : c.Shops()) {
    nicks.insert(shop.Nick);
    ASSERT_EQ(shop.Items.size(), 40u);
    for (const auto* item : shop.Items) {
      ids.insert(MemberText(*item, "num_iid"));
      EXPECT_EQ((*item)["item_imgs"]["item_img"].Size(), 4u);
      // Two property pictures per item here, whatever o.Pictures says.
      EXPECT_EQ((*item)["prop_imgs"]["prop_img"].Size(), 2u);
      std::string desc = MemberText(*item, "desc");
      EXPECT_GE(desc.size(), 4096u);
      // Own pictures, the banner twice, the contact icon, two service pictures, a thumbnail.
      size_t images = 0;
      // Counts each "<img" opening tag: the 4 own pictures plus the 6 fixed ones listed above.
      for (size_t at = desc.find("<img"); at != std::string::npos; at = desc.find("<img", at + 1))
        ++images;
      EXPECT_EQ(images, 4u + 6u);
      for (size_t at = desc.find("src=\""); at != std::string::npos;
           at = desc.find("src=\"", at + 1)) {
        // Cuts out the attribute value: for src="X?q" it takes X?q, from just after the opening
        // quote up to the closing one.
        std::string url = desc.substr(at + 5, desc.find('"', at + 5) - at - 5);
        // Drops the kBaseToken prefix and any query string to get the key FindPicture looks up. An
        // unknown key fails the test and prints the full address.
        auto shape =
            c.FindPicture(url.substr(kBaseToken.size(), url.find('?') - kBaseToken.size()));
        ASSERT_TRUE(shape) << url;
        // Counts references, not distinct pictures, so a large picture referenced twice would
        // count twice.
        large += shape->Large;
      }
    }
  }
  EXPECT_EQ(nicks.size(), 3u);
  EXPECT_EQ(ids.size(), 120u);
  EXPECT_EQ(large, 3 * 2);  // items 0 and 20 of each shop

  // With no own pictures, the fixed ones disappear as well, so descriptions have no img tag at
  // all.
  o.Pictures = 0;
  std::string bare = Generated(o);
  EXPECT_EQ(bare.find("<img"), std::string::npos);
}

// One catalogue that must be refused: a case name, the JSON text, and a fragment the error message
// has to contain.
struct TBrokenCase {
  const char* Name;
  const char* Json;
  const char* Error;  // a part of the message
};

// Makes gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const TBrokenCase& c, std::ostream* os) { *os << c.Name; }

class MarketSimBrokenCatalogue : public testing::TestWithParam<TBrokenCase> {};

// Loading must both fail and say why. The message is matched only by substring, so the wording
// around the fragment may change.
TEST_P(MarketSimBrokenCatalogue, IsRefusedWithAClearMessage) {
  TCatalogue c;
  std::string error;
  EXPECT_FALSE(c.LoadText(GetParam().Json, &error));
  EXPECT_NE(error.find(GetParam().Error), std::string::npos) << error;
}

// Covers bad syntax, a missing shops array, missing sid or nick, repeated sids, a repeated
// num_iid, a key with no secret, and an oversized picture. In ItemTwice, 9 as a number and "9" as
// a string count as the same id.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarketSimBrokenCatalogue,
    testing::Values(
        TBrokenCase{"NotJson", "{\"shops\":[", "not JSON"},
        TBrokenCase{"NoShops", "{}", "\"shops\" must be an array"},
        TBrokenCase{"NoSid", R"({"shops":[{"shop":{"nick":"a"}}]})", "shops[0]: \"sid\""},
        TBrokenCase{"NoNick", R"({"shops":[{"shop":{"sid":5}}]})", "shops[0]: \"nick\" missing"},
        TBrokenCase{"SidTwice",
                    R"({"shops":[{"shop":{"sid":5,"nick":"a"}},{"shop":{"sid":5,"nick":"b"}}]})",
                    "shops[1]: sid repeated"},
        TBrokenCase{
            "ItemTwice",
            R"({"shops":[{"shop":{"sid":5,"nick":"a"},"items":[{"num_iid":9},{"num_iid":"9"}]}]})",
            "shops[0].items[1]: num_iid 9 repeated"},
        TBrokenCase{"KeyWithoutSecret", R"({"keys":[{"app_key":"k"}],"shops":[]})", "app_secret"},
        TBrokenCase{"HugePicture", R"({"shops":[],"pictures":{"/img/a.jpg":{"width":99999}}})",
                    "width and height"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace vistrel::marketsim
