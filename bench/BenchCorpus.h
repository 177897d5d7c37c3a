#pragma once
#include <rapidjson/document.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}
namespace vistrel {
class TItem;
}

namespace vistrel::bench {

// Items made by the stand-in's own catalogue generator, so that the benchmarks see what a
// download brings home: descriptions with image maps, contact buttons, service pictures with
// query strings and links to other items.
struct TCorpusOptions {
  int Items = 100;
  int First = 0;  // items before this index are not made
  uint64_t Seed = 1;
  // Description sizes are spread evenly over this range, ten items at a time.
  int MinDescKb = 5;
  int MaxDescKb = 50;
  int Pictures = 5;       // main pictures
  int PropPictures = -1;  // -1: (Pictures + 1) / 2, the stand-in's default
  int DescPictures = -1;  // the description's own pictures; -1: Pictures
  // Stands for the stand-in's address in every picture and link.
  std::string BaseUrl = "http://127.0.0.1:8765";
};

// Adds the options every benchmark over a corpus shares: description sizes and seed.
void AddCorpusOptions(CLI::App& app, TCorpusOptions& options);

// Calls `each` with every item, as the platform's reply holds it, and its index. Items are made
// ten at a time, so a large corpus is never in memory at once.
void ForEachItem(const TCorpusOptions& options,
                 const std::function<void(const rapidjson::Value& item, int index)>& each);

// The item as the client reads it from a reply, numbered 10000000000 + index so that ids never
// repeat across a corpus.
std::unique_ptr<TItem> ToItem(const rapidjson::Value& item, int index);

// Only the descriptions.
std::vector<std::string> Descriptions(const TCorpusOptions& options);

}  // namespace vistrel::bench
