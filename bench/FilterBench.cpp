// The description filter chain of the default rules over generated descriptions, in MB/s
// (10^6 bytes of description HTML) of CPU time on one core, against the libxml2 parse that every
// chain in the document model has to pay for.
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BenchCorpus.h"
#include "BenchTools.h"
#include "filter/FilerDescCls.h"
#include "html/DxHtmlParser.h"

using namespace vistrel;
using namespace vistrel::bench;

namespace {

constexpr double kGoalMBps = 40;

// Median MB/s of `runs` passes of `step` over every description, by the thread's CPU time.
double MedianMBps(const std::vector<std::string>& corpus, size_t bytes, int runs,
                  const std::function<bool(const std::string&)>& step, bool& ok) {
  // One rate per run: every description is stepped through once, and the thread's CPU time is
  // taken around the whole pass.
  std::vector<double> rates;
  for (int r = 0; r < runs; ++r) {
    double start = ThreadCpuSeconds();
    // The step runs before ok is read, so every description is still processed after a failure,
    // and ok stays false once any step fails.
    for (const auto& desc : corpus) ok = step(desc) && ok;
    double seconds = ThreadCpuSeconds() - start;
    // Bytes are the whole corpus per pass, e.g. 8,000,000 bytes in 0.2 s of CPU gives 40 MB/s; the
    // 1e-9 floor keeps a pass too short to measure from dividing by zero.
    rates.push_back(static_cast<double>(bytes) / 1e6 / std::max(seconds, 1e-9));
  }
  return Median(rates);
}

}  // namespace

int main(int argc, char** argv) {
  TCorpusOptions corpus;
  corpus.Items = 400;
  int runs = 5;
  CLI::App app("Filter chain throughput on one core");
  app.add_option("--items", corpus.Items, "descriptions in the corpus")
      ->check(CLI::Range(1, 100000));
  AddCorpusOptions(app, corpus);
  app.add_option("--runs", runs, "passes over the corpus; the median is reported")
      ->check(CLI::Range(1, 1000));
  CLI11_PARSE(app, argc, argv);

  std::vector<std::string> descriptions = Descriptions(corpus);
  size_t bytes = 0;
  for (const auto& d : descriptions) bytes += d.size();

  TFilerDescCls rules;
  rules.InitData();
  std::string error;
  // The rules' regular expressions are prepared before any pass; a failure ends the program with
  // code 1 and no report.
  if (!rules.PrepareRegEx(&error)) {
    std::fprintf(stderr, "rules: %s\n", error.c_str());
    return 1;
  }
  char title[200];
  std::snprintf(title, sizeof title,
                "filter chain: %zu descriptions, %.1f MB, %d-%d KiB, default rules (%u), %d runs, "
                "CPU time of one thread",
                descriptions.size(), static_cast<double>(bytes) / 1e6, corpus.MinDescKb,
                corpus.MaxDescKb, rules.FilerOption().Word(), runs);
  TReport report(title);

  bool ok = true;
  size_t outBytes = 0;
  double chain = MedianMBps(
      descriptions, bytes, runs,
      [&](const std::string& desc) {
        std::string result;
        bool done = rules.DoFiler(desc, result, &error);
        outBytes += result.size();
        return done;
      },
      ok);
  double parseWrite = MedianMBps(
      descriptions, bytes, runs,
      [](const std::string& desc) {
        TDxHtmlParser parser;
        parser.SetHTML(desc);
        // Counts as a failure only when a non-empty description yields empty HTML.
        return !parser.GetHtml().empty() || desc.empty();
      },
      ok);
  double parse = MedianMBps(
      descriptions, bytes, runs,
      [](const std::string& desc) {
        // Recovers from bad markup without error output or network access; the document is freed
        // at once, so only the parse is measured.
        xmlDoc* doc =
            htmlReadMemory(desc.data(), static_cast<int>(desc.size()), nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                               HTML_PARSE_NONET | HTML_PARSE_COMPACT);
        if (doc) xmlFreeDoc(doc);
        return doc != nullptr;
      },
      ok);
  // A failure in any of the three measurements ends the program without a report; the message
  // shown is whatever the chain last wrote to error.
  if (!ok) {
    std::fprintf(stderr, "a step failed: %s\n", error.c_str());
    return 1;
  }

  report.Line("filter chain (default rules), MB/s", chain, "MB/s", kGoalMBps, "goal");
  report.Line("document load + write back, MB/s", parseWrite, "MB/s", chain, "chain");
  report.Line("libxml2 htmlReadMemory alone, MB/s", parse, "MB/s", chain, "chain");
  report.Info("description kept after the chain",
              100.0 * static_cast<double>(outBytes) / static_cast<double>(bytes * runs), "%");
  report.Goal("filter chain >= 40 MB/s on one core", chain >= kGoalMBps);
  return 0;
}
