// The signature rule and the timestamp reading of the stand-in, against values computed
// outside the code (printf '%s' "secret...secret" | md5sum).
#include <gtest/gtest.h>

#include "ApiSign.h"

namespace vistrel::marketsim {
namespace {

TEST(MarketSimSign, MatchesDigestsComputedOutside) {
  // Unsorted, with a "sign" and an empty parameter that the rule leaves out.
  TParamList item = {{"timestamp", "2013-05-21 10:20:30"},
                     {"method", "taobao.item.get"},
                     {"sign", "ANYTHING"},
                     {"num_iid", "1234567890"},
                     {"track_iid", ""},
                     {"fields", "num_iid,title,price,location.city,item_img.url"},
                     {"app_key", "test-key"},
                     {"format", "json"},
                     {"v", "2.0"},
                     {"sign_method", "md5"}};
  EXPECT_EQ(SignParams(item, "test-secret"), "006364804761F986AEC8606007CE2CD8");

  // Chinese and a space are signed as their UTF-8 bytes, the space as a space.
  TParamList shop = {{"app_key", "test-key"},
                     {"fields", "sid,nick,title"},
                     {"format", "json"},
                     {"method", "taobao.shop.get"},
                     {"nick", "测试 店铺"},
                     {"sign_method", "md5"},
                     {"timestamp", "2013-05-21 10:20:30"},
                     {"v", "2.0"}};
  EXPECT_EQ(SignParams(shop, "test-secret"), "954AE196B044A5773E1F98036BD3FEB4");
}

struct TTimeCase {
  const char* Text;
  std::optional<int64_t> Epoch;
};

void PrintTo(const TTimeCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

class MarketSimBeijingTime : public testing::TestWithParam<TTimeCase> {};

TEST_P(MarketSimBeijingTime, ReadsOnlyExactDates) {
  EXPECT_EQ(ParseBeijingTime(GetParam().Text), GetParam().Epoch) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarketSimBeijingTime,
    testing::Values(TTimeCase{"2013-05-21 10:20:30", 1369102830},  // 02:20:30 UTC
                    TTimeCase{"2012-02-29 00:00:00", 1330444800},
                    TTimeCase{"2013-02-29 00:00:00", std::nullopt},
                    TTimeCase{"2013-05-21 24:00:00", std::nullopt},
                    TTimeCase{"2013-5-21 10:20:30", std::nullopt},
                    TTimeCase{"2013-05-21T10:20:30", std::nullopt},
                    TTimeCase{"2013-05-21", std::nullopt}, TTimeCase{"", std::nullopt}));

TEST(MarketSimSign, FormatsBeijingTimeBack) {
  EXPECT_EQ(FormatBeijingTime(1369102830), "2013-05-21 10:20:30");
  int64_t now = EpochSecondsNow();
  EXPECT_EQ(ParseBeijingTime(FormatBeijingTime(now)), now);
}

}  // namespace
}  // namespace vistrel::marketsim
