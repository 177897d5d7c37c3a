#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vistrel::test {

// Texts shaped to hurt an HTML reader rather than malformed at random: the forms a careless or
// hostile page builder produces, each about `bytes` long (Flat is the yardstick: the same bytes
// in shallow, ordinary markup).
enum class THtmlShape {
  Flat,             // item links, pictures and contact buttons in sibling blocks
  Deep,             // item links in one block nested as deep as the size allows (past 512:
                    // refused, so the readers' cost is that of refusing it)
  Nested,           // the same inside blocks nested 500 deep
  NestedLinks,      // item links inside one another, 250 deep per block (500 elements)
  NestedTextareas,  // escaped links in textareas inside one another, 500 deep per block
  NestedContacts,   // contact buttons with icons and service pictures, 250 inside one another
  WideAndDeep,      // 500 levels, each with ten siblings
  StrayEndTags,     // 500 open levels followed by end tags that close nothing
  LongAttributes,   // links whose attribute values run to 64 KB each
  ManySiblings,     // short paragraphs side by side
};
const char* ShapeName(THtmlShape shape);
std::string MakeShape(THtmlShape shape, size_t bytes);
// Every shape but the yardstick, for the readers' parameterised tests, and a test's name of
// its shape.
const std::vector<THtmlShape>& HarmfulShapes();
std::string ShapeTestName(const ::testing::TestParamInfo<THtmlShape>& info);

// `depth` nested div elements around an item link: the simplest text past the nesting limit.
std::string MakeDeepLink(int depth);

// What running a piece of work cost: processor time, and the growth of the resident set it
// caused (peak during the work less the size before it).
struct TWorkCost {
  bool Ran = false;
  double CpuSeconds = 0;
  long PeakKiB = 0;
};
// Runs `work` in a child process, so its peak memory is its own and the parent's heap plays
// no part; processor time rather than wall time keeps a busy machine out of the figure.
TWorkCost MeasureInChild(const std::function<void()>& work);
// The cheaper of `runs` runs.
TWorkCost CheapestOf(int runs, const std::function<void()>& work);

// A reader's cost on `shape` against the flat yardstick of the same size, at 1 and 8 MiB:
// within a constant of it, eight times the text within twice eight times the time, and a 1 MiB
// text within 64 MiB. `read` gets the text and whether refusing it is an answer (only for a
// text past the limits).
void ExpectCostLikeFlat(THtmlShape shape, const std::function<void(const std::string&, bool)>& read);

}  // namespace vistrel::test
