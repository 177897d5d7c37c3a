#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "api/ItemGet.h"
#include "api/TaobaoClient.h"
#include "core/AtomicFile.h"
#include "core/JsonLimits.h"
#include "core/PictureLimits.h"
#include "download/TaskListFile.h"
#include "export/ItemExpentTools.h"
#include "filter/FilerDescCls.h"
#include "support/Shapes.h"
#include "support/TempDir.h"

using namespace vistrel;
using test::JsonShape;
using test::TJsonShape;
using test::TShapeRun;

namespace {

// Bounds the runs below are held to. Time: a reader that is linear takes about ten times as
// long for ten times the input; anything up to three times that passes, a quadratic one (a
// hundred times) does not. Memory: the peak of the child above that of an idle child, against
// the input's size.
constexpr double kLinearRatio = 30;
constexpr double kTimeFloorSeconds = 0.002;  // smaller times are noise, not growth
constexpr double kBytesPerInputByte = 12;
constexpr long kSlackKiB = 48 * 1024;

const size_t kSizes[] = {1'000, 10'000, 100'000, 1'000'000};

const TJsonShape kShapes[] = {TJsonShape::DeepArrays,   TJsonShape::DeepObjects,
                              TJsonShape::OpenArrays,   TJsonShape::WideAndDeep,
                              TJsonShape::LongString,   TJsonShape::LongNumber,
                              TJsonShape::ManySiblings, TJsonShape::ManyMembers};

bool IsDeep(TJsonShape shape) {
  return shape == TJsonShape::DeepArrays || shape == TJsonShape::DeepObjects ||
         shape == TJsonShape::OpenArrays || shape == TJsonShape::WideAndDeep;
}

// One reader of outside data: the document it is handed with a shape inside, and what it makes
// of it ("read", or "refused" with the reason when the reader gives one).
struct TJsonReader {
  const char* Name;
  const char* Before;
  const char* After;
  std::function<std::string(const std::string& text, const std::filesystem::path& file)> Read;
};

std::string RuleFile(const std::string&, const std::filesystem::path& file) {
  TFilerDescCls rules;
  rules.ReadData(file.string());
  return rules.Nick() == "shop" ? "read" : "refused";
}

std::string TaskList(const std::string& text, const std::filesystem::path&) {
  std::vector<TSavedTask> tasks;
  std::string why;
  return ParseTaskList(text, tasks, &why) ? "read" : "refused: " + why;
}

std::string ApiReply(const std::string& text, const std::filesystem::path&) {
  std::string why;
  std::unique_ptr<TJsonDocument> reply = TTaobaoClientBase::ParseReply(text, &why);
  if (!reply) return "refused: " + why;
  Titem_get_respons item;
  return item.GetData(reply.get()) > 0 && item.Item->num_iid == "7" ? "read" : "not an item";
}

const TJsonReader kReaders[] = {
    {"RuleFile", R"({"Nick":"shop","MyRegExList":)", "}", RuleFile},
    {"TaskList", R"({"format":"vistrel-tasks","tasks":)", "}", TaskList},
    {"ApiReply", R"({"item_get_response":{"item":{"num_iid":7,"desc":)", "}}}", ApiReply},
};

struct TMeasured {
  size_t Size = 0;
  size_t Bytes = 0;
  TShapeRun Run;
};

// A line of the table in docs/RELIABILITY.md: CPU milliseconds, MiB over an idle child.
std::string Row(const char* reader, const std::string& shape, const TMeasured& m, long baseline) {
  std::string outcome = m.Run.Outcome.substr(0, 90);
  // A character cut in two at the end goes.
  size_t last = outcome.size();
  while (last > 0 && (static_cast<unsigned char>(outcome[last - 1]) & 0xC0) == 0x80) --last;
  if (last > 0) {
    const auto lead = static_cast<unsigned char>(outcome[last - 1]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (outcome.size() - (last - 1) < length) outcome.resize(last - 1);
  }
  char line[256];
  std::snprintf(line, sizeof line, "| %s | %s | %zu | %zu | %.1f | %.1f | %s |", reader,
                shape.c_str(), m.Size, m.Bytes, m.Run.CpuSeconds * 1000,
                (m.Run.PeakKiB - baseline) / 1024.0, outcome.c_str());
  return line;
}

void ExpectLinear(const std::vector<TMeasured>& runs, const std::string& what) {
  const TMeasured& small = runs[runs.size() - 2];
  const TMeasured& large = runs.back();
  const double growth = static_cast<double>(large.Size) / small.Size;
  EXPECT_LE(large.Run.CpuSeconds,
            kLinearRatio / 10 * growth * std::max(small.Run.CpuSeconds, kTimeFloorSeconds))
      << what << ": " << small.Run.CpuSeconds << " s at " << small.Size << ", "
      << large.Run.CpuSeconds << " s at " << large.Size;
}

void ExpectMemoryBound(const TMeasured& m, long baseline, const std::string& what) {
  const long bound = static_cast<long>(kBytesPerInputByte * m.Bytes / 1024) + kSlackKiB;
  EXPECT_LE(m.Run.PeakKiB - baseline, bound)
      << what << " at " << m.Size << ": " << m.Run.PeakKiB - baseline << " KiB over an idle "
      << "child for " << m.Bytes << " bytes of input";
}

class JsonShapes : public ::testing::TestWithParam<TJsonReader> {};

// Every shape at every size through the reader: it never crashes, refuses every nesting past
// the limit, takes time in proportion to the input and memory within a bound of it.
TEST_P(JsonShapes, NoShapeCrashesAndTheCostGrowsLinearly) {
  const TJsonReader& reader = GetParam();
  test::TTempDir dir;
  const std::filesystem::path file = dir / "input.json";
  for (TJsonShape shape : kShapes) {
    std::vector<TMeasured> runs;
    for (size_t n : kSizes) {
      TMeasured m;
      m.Size = n;
      m.Bytes = std::string(reader.Before).size() + JsonShape(shape, n).size() +
                std::string(reader.After).size();
      // Measured afresh: this process's own memory, which a child starts from, grows too.
      const long baseline = test::BaselineKiB();
      std::string text;
      m.Run = test::RunShape(
          [&] {
            text = reader.Before + JsonShape(shape, n) + reader.After;
            WriteFileAtomically(file, text);
          },
          [&] { return reader.Read(text, file); });
      const std::string what = std::string(reader.Name) + " " + test::ShapeName(shape);
      std::printf("%s\n", Row(reader.Name, test::ShapeName(shape), m, baseline).c_str());
      ASSERT_FALSE(m.Run.Crashed) << what << " at " << n << ": " << m.Run.Outcome;
      if (IsDeep(shape)) {
        EXPECT_EQ(m.Run.Outcome.rfind("refused", 0), 0u) << what << " at " << n;
        if (m.Run.Outcome != "refused" && shape != TJsonShape::OpenArrays)
          EXPECT_NE(m.Run.Outcome.find("嵌套超过 64 层"), std::string::npos) << m.Run.Outcome;
      }
      ExpectMemoryBound(m, baseline, what);
      runs.push_back(m);
    }
    ExpectLinear(runs, std::string(reader.Name) + " " + test::ShapeName(shape));
  }
}

INSTANTIATE_TEST_SUITE_P(Readers, JsonShapes, ::testing::ValuesIn(kReaders),
                         [](const auto& info) { return std::string(info.param.Name); });

// A replacement rule that backtracks without end ("(a+)+$" on a run of letters that does not
// end the text) meets the matcher's limit and says so; the cost does not grow with the square
// of the description.
TEST(RuleShapes, ABacktrackingRuleFailsWithAMessageAtCostLinearInTheText) {
  const long baseline = test::BaselineKiB();
  std::vector<TMeasured> runs;
  for (size_t n : {10'000u, 100'000u, 1'000'000u}) {
    TMeasured m;
    m.Size = n;
    m.Bytes = n + 1;
    std::string desc;
    m.Run = test::RunShape([&] { desc = std::string(n, 'a') + "!"; },
                           [&] {
                             TFilerDescCls rules;
                             rules.MyRegExList().push_back({"(a+)+$", "b"});
                             std::string out, why;
                             return rules.DoRegExList(desc, rules.MyRegExList(), out, &why)
                                        ? std::string("replaced")
                                        : why;
                           });
    std::printf("%s\n", Row("DescriptionRule", "(a+)+$", m, baseline).c_str());
    ASSERT_FALSE(m.Run.Crashed) << n << ": " << m.Run.Outcome;
    EXPECT_NE(m.Run.Outcome.find("描述替换规则第 1 条"), std::string::npos) << m.Run.Outcome;
    EXPECT_NE(m.Run.Outcome.find("回溯步数超过上限"), std::string::npos) << m.Run.Outcome;
    ExpectMemoryBound(m, baseline, "(a+)+$");
    runs.push_back(m);
  }
  ExpectLinear(runs, "(a+)+$");
}

// A 16 x 16 JPEG made by the program's own encoder, whose header then claims another size.
std::string JpegClaiming(const std::filesystem::path& dir, int width, int height) {
  std::string bmp(54 + 16 * 16 * 3, '\x80');
  auto put = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(10, 54);
  put(14, 40);
  put(18, 16);
  put(22, 16);
  bmp[26] = 1;
  bmp[27] = 0;
  bmp[28] = 24;
  bmp[29] = 0;
  put(30, 0);
  put(46, 0);
  WriteFileAtomically(dir / "small.bmp", bmp);
  EXPECT_TRUE(TItemExpentTools::CompressPic((dir / "small.bmp").string(),
                                            (dir / "small.jpg").string(), 90, 0, 0));
  std::string jpeg;
  ReadWholeFile((dir / "small.jpg").string(), jpeg);
  const size_t sof = jpeg.find("\xFF\xC0");  // marker, length, precision, height, width
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width);
  return jpeg;
}

// A JPEG of a few hundred bytes whose header claims a size: decoded up to the pixel limit, with
// memory in proportion to the pixels, and refused from its header past it.
TEST(PictureShapes, ClaimedSizesCostAtMostTheirPixelsAndPastTheLimitNothing) {
  test::TTempDir dir;
  const long baseline = test::BaselineKiB();
  for (int side : {1'000, 3'000, 7'000, 9'000, 65'500}) {
    const std::string jpeg = JpegClaiming(dir.Path(), side, side);
    const std::filesystem::path source = dir / ("claim" + std::to_string(side) + ".jpg");
    WriteFileAtomically(source, jpeg);
    TMeasured m;
    m.Size = side;
    m.Bytes = jpeg.size();
    m.Run = test::RunShape([] {},
                           [&] {
                             std::string why;
                             const bool done = TItemExpentTools::CompressPic(
                                 source.string(), (dir / "out.jpg").string(), 40, 0, 0, &why);
                             return done ? std::string("re-encoded") : "refused: " + why;
                           });
    std::printf("%s\n", Row("CompressPic", std::to_string(side) + "²", m, baseline).c_str());
    ASSERT_FALSE(m.Run.Crashed) << side << ": " << m.Run.Outcome;
    const long long pixels = static_cast<long long>(side) * side;
    if (pixels > kMaxPicturePixels) {
      EXPECT_NE(m.Run.Outcome.find("超过 5000 万像素的上限"), std::string::npos) << m.Run.Outcome;
      EXPECT_LE(m.Run.PeakKiB - baseline, kSlackKiB) << side;
    } else {
      // The decoded picture (3 bytes a pixel) and the encoder's rows: under 8 bytes a pixel.
      EXPECT_LE(m.Run.PeakKiB - baseline, static_cast<long>(pixels * 8 / 1024) + kSlackKiB) << side;
    }
  }
}

}  // namespace
