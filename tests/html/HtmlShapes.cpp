#include "HtmlShapes.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "support/Shapes.h"

namespace vistrel::test {
namespace {

// Just under the nesting limit, so the blocks are read, not refused.
constexpr int kBlockDepth = 500;
const std::string kImLink = "http://www.taobao.com/webww/ww.php";

std::string Link(size_t n) {
  return "<a href=\"http://item.taobao.com/item.htm?id=" + std::to_string(100000 + n) + "\">宝贝" +
         std::to_string(n) + "</a>";
}

std::string Contact(size_t n) {
  return "<a href=\"" + kImLink + "?ver=3&touid=shop" + std::to_string(n) +
         "&siteid=cntaobao\"><img src=\"http://amos.im.alisoft.com/online.aw?v=2&uid=shop" +
         std::to_string(n) + "&s=1\"></a>";
}

std::string Picture(size_t n) {
  return "<img src=\"http://img.taobaocdn.com/bao/" + std::to_string(n) + ".jpg\">";
}

// Repeats blocks made by `block(first item number)` until `bytes` is reached.
template <class Block>
std::string Fill(size_t bytes, Block block) {
  std::string text;
  text.reserve(bytes + 4096);
  size_t n = 0;
  while (text.size() < bytes) text += block(n, bytes - text.size());
  return text;
}

// A block of `depth` levels: `open(i)` on the way down, `close(i)` on the way up, no more than
// about `room` bytes.
template <class Open, class Close>
std::string Nest(size_t& n, size_t room, Open open, Close close, int levels = kBlockDepth) {
  std::string down, up;
  for (int level = 0; level < levels && down.size() + up.size() < room; ++level, ++n) {
    down += open(n);
    up.insert(0, close(n));
  }
  return down + up;
}

}  // namespace

const std::vector<THtmlShape>& HarmfulShapes() {
  static const std::vector<THtmlShape> shapes = {
      THtmlShape::Deep,          THtmlShape::Nested,         THtmlShape::NestedLinks,
      THtmlShape::NestedTextareas, THtmlShape::NestedContacts, THtmlShape::WideAndDeep,
      THtmlShape::StrayEndTags,  THtmlShape::LongAttributes, THtmlShape::ManySiblings};
  return shapes;
}

const char* ShapeName(THtmlShape shape) {
  switch (shape) {
    case THtmlShape::Flat:
      return "Flat";
    case THtmlShape::Deep:
      return "Deep";
    case THtmlShape::Nested:
      return "Nested";
    case THtmlShape::NestedLinks:
      return "NestedLinks";
    case THtmlShape::NestedTextareas:
      return "NestedTextareas";
    case THtmlShape::NestedContacts:
      return "NestedContacts";
    case THtmlShape::WideAndDeep:
      return "WideAndDeep";
    case THtmlShape::StrayEndTags:
      return "StrayEndTags";
    case THtmlShape::LongAttributes:
      return "LongAttributes";
    case THtmlShape::ManySiblings:
      return "ManySiblings";
  }
  return "?";
}

std::string ShapeTestName(const ::testing::TestParamInfo<THtmlShape>& info) {
  return ShapeName(info.param);
}

std::string MakeShape(THtmlShape shape, size_t bytes) {
  switch (shape) {
    case THtmlShape::Flat:
      return Fill(bytes, [](size_t& n, size_t) {
        ++n;
        return "<div><p>" + Link(n) + Picture(n) + "</p><p>" + Contact(n) +
               "<img src=\"http://fuwu.example.com/x.png?n=1\"></p></div>\n";
      });
    case THtmlShape::Deep:
      return Fill(bytes, [](size_t& n, size_t room) {
        return Nest(
            n, room, [](size_t i) { return "<div>" + Link(i) + Picture(i); },
            [](size_t) { return std::string("</div>"); }, 1 << 30);
      });
    case THtmlShape::Nested:
      return Fill(bytes, [](size_t& n, size_t room) {
        return Nest(
            n, room, [](size_t i) { return "<div>" + Link(i) + Picture(i); },
            [](size_t) { return std::string("</div>"); });
      });
    case THtmlShape::NestedLinks:
      return Fill(bytes, [](size_t& n, size_t room) {
        return Nest(
            n, room,
            [](size_t i) {
              return "<a href=\"http://item.taobao.com/item.htm?id=" + std::to_string(100000 + i) +
                     "\"><span>宝贝" + std::to_string(i) + " ";
            },
            [](size_t) { return std::string("</span></a>"); }, kBlockDepth / 2);
      });
    case THtmlShape::NestedTextareas:
      return Fill(bytes, [](size_t& n, size_t room) {
        return Nest(
            n, room,
            [](size_t i) {
              return "<textarea>&lt;a href=\"http://item.taobao.com/item.htm?id=" +
                     std::to_string(100000 + i) + "\"&gt;宝贝&lt;/a&gt;";
            },
            [](size_t) { return std::string("</textarea>"); });
      });
    case THtmlShape::NestedContacts:
      return Fill(bytes, [](size_t& n, size_t room) {
        return Nest(
            n, room,
            [](size_t i) {
              return "<a href=\"" + kImLink + "?touid=shop" + std::to_string(i) +
                     "\"><img src=\"http://amos.im.alisoft.com/online.aw?uid=shop" +
                     std::to_string(i) + "\"><span><map name=m" + std::to_string(i) + "></map>";
            },
            [](size_t) { return std::string("</span></a>"); }, kBlockDepth / 2);
      });
    case THtmlShape::WideAndDeep:
      return Fill(bytes, [](size_t& n, size_t room) {
        return Nest(
            n, room,
            [](size_t i) {
              std::string level = "<div>";
              for (int k = 0; k < 10; ++k) level += "<span>" + std::to_string(k) + "</span>";
              return level + Link(i);
            },
            [](size_t) { return std::string("</div>"); });
      });
    case THtmlShape::StrayEndTags:
      return Fill(bytes, [](size_t& n, size_t room) {
        std::string block = "<span>" + Link(++n);
        for (int level = 1; level < kBlockDepth; ++level) block += "<div>";
        for (size_t k = 0; k < 20000 && block.size() < room; ++k) block += "</span>";
        for (int level = 1; level < kBlockDepth; ++level) block += "</div>";
        return block + "</span>";
      });
    case THtmlShape::LongAttributes:
      return Fill(bytes, [](size_t& n, size_t room) {
        ++n;
        const std::string value(std::min<size_t>(room, 64 << 10), 'v');
        return "<a href=\"http://item.taobao.com/item.htm?id=" + std::to_string(100000 + n) +
               "&x=" + value + "\" title=\"" + value + "\">宝贝</a><img src=\"" + value + "?\">";
      });
    case THtmlShape::ManySiblings:
      return Fill(bytes, [](size_t&, size_t) {
        std::string run;
        for (int k = 0; k < 1024; ++k) run += "<p>宝贝宝贝</p>";
        return run;
      });
  }
  return {};
}

std::string MakeDeepLink(int depth) {
  std::string text;
  text.reserve(static_cast<size_t>(depth) * 11 + 64);
  for (int i = 0; i < depth; ++i) text += "<div>";
  text += Link(1);
  for (int i = 0; i < depth; ++i) text += "</div>";
  return text;
}

namespace {

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace

// Built on RunShape, which forks and times; what is measured here is the growth of the
// child's resident set the work causes.
TWorkCost MeasureInChild(const std::function<void()>& work) {
  long before = 0;
  const TShapeRun run = RunShape(
      [&] {
        // A fresh child's peak starts at its size now, not at the parent's earlier peak; free
        // heap left by the parent goes back first, or the work would reuse it unseen.
        malloc_trim(0);
        before = ResidentKiB();
      },
      [&] {
        work();
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return std::to_string(u.ru_maxrss - before);
      });
  TWorkCost cost;
  if (run.Crashed || run.Outcome.empty()) return cost;
  cost.Ran = true;
  cost.CpuSeconds = run.CpuSeconds;
  cost.PeakKiB = std::stol(run.Outcome);
  return cost;
}

TWorkCost CheapestOf(int runs, const std::function<void()>& work) {
  TWorkCost best;
  for (int i = 0; i < runs; ++i) {
    TWorkCost cost = MeasureInChild(work);
    if (!cost.Ran) return cost;
    if (!best.Ran || cost.CpuSeconds < best.CpuSeconds) best = cost;
  }
  return best;
}

void ExpectCostLikeFlat(THtmlShape shape,
                        const std::function<void(const std::string&, bool)>& read) {
  constexpr size_t kMiB = 1 << 20;
  // The forms this guards against cost hundreds of times a flat text (a walk per level, a copy
  // per element), so the bounds leave room for a loaded machine's noise. Stray end tags are a
  // parse error each, and libxml2 formats a message for each even when told to report none: a
  // constant several times the cost of ordinary markup, not a depth.
  const double toFlat = shape == THtmlShape::StrayEndTags ? 16 : 8;
  double atOne = 0;
  for (size_t bytes : {1 * kMiB, 8 * kMiB}) {
    const std::string flat = MakeShape(THtmlShape::Flat, bytes);
    const std::string shaped = MakeShape(shape, bytes);
    const TWorkCost f = CheapestOf(3, [&] { read(flat, false); });
    const TWorkCost s = CheapestOf(3, [&] { read(shaped, shape == THtmlShape::Deep); });
    ASSERT_TRUE(f.Ran && s.Ran) << "a text was refused or a child process failed";
    ::testing::Test::RecordProperty(
        std::string(ShapeName(shape)) + "_" + std::to_string(bytes >> 20) + "MB",
        std::to_string(s.CpuSeconds) + " s, " + std::to_string(s.PeakKiB) + " KiB");
    EXPECT_LE(s.CpuSeconds, toFlat * std::max(f.CpuSeconds, 0.02))
        << ShapeName(shape) << " at " << bytes << " bytes: " << s.CpuSeconds << " s against "
        << f.CpuSeconds << " s flat";
    if (bytes == kMiB) {
      atOne = s.CpuSeconds;
      EXPECT_LT(s.PeakKiB, 64 << 10) << ShapeName(shape);
      EXPECT_LT(f.PeakKiB, 64 << 10);
    } else {
      // Eight times the text: about eight times the time, nowhere near sixty-four.
      EXPECT_LE(s.CpuSeconds, 20 * std::max(atOne, 0.02))
          << ShapeName(shape) << ": " << s.CpuSeconds << " s at 8 MiB, " << atOne << " s at 1 MiB";
    }
  }
}

}  // namespace vistrel::test
