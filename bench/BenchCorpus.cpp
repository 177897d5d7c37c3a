/*
 * Generates benchmark items batch by batch with the catalogue generator and hands each one to a
 * callback. ForEachItem builds a one-shop document per batch, derives the batch's seed and
 * description size from its batch number, fills in the address token and calls the callback.
 * ToItem and Descriptions build on it, so the same options give them the same items.
 */
#include "BenchCorpus.h"

#include <CLI/CLI.hpp>
#include <algorithm>

#include "CatalogueGen.h"
#include "api/Item.h"

namespace vistrel::bench {

void AddCorpusOptions(CLI::App& app, TCorpusOptions& options) {
  app.add_option("--min-kb", options.MinDescKb, "smallest description, KiB");
  app.add_option("--max-kb", options.MaxDescKb, "largest description, KiB");
  app.add_option("--seed", options.Seed, "seed of the generated items");
}
namespace {

// The batch number sets the seed and the description size, so changing this size changes the item
// found at every index.
constexpr int kBatch = 10;
constexpr std::string_view kBaseToken = "{base}";

// The stand-in writes its own address as a token that it fills in when it serves a reply.
void FillBase(rapidjson::Value& value, const std::string& base,
              rapidjson::Document::AllocatorType& alloc) {
  if (value.IsString()) {
    std::string_view text(value.GetString(), value.GetStringLength());
    if (text.find(kBaseToken) == std::string_view::npos) return;
    std::string filled;
    size_t from = 0;
    for (size_t at; (at = text.find(kBaseToken, from)) != std::string_view::npos;
         from = at + kBaseToken.size())
      filled.append(text.substr(from, at - from)).append(base);
    filled.append(text.substr(from));
    value.SetString(filled.c_str(), static_cast<rapidjson::SizeType>(filled.size()), alloc);
  } else if (value.IsObject()) {
    for (auto& m : value.GetObject()) FillBase(m.value, base, alloc);
  } else if (value.IsArray()) {
    for (auto& v : value.GetArray()) FillBase(v, base, alloc);
  }
}

}  // namespace

void ForEachItem(const TCorpusOptions& options,
                 const std::function<void(const rapidjson::Value& item, int index)>& each) {
  const int sizes = std::max(options.MaxDescKb - options.MinDescKb + 1, 1);
  // Starts at the batch holding First, so an item's seed and size never depend on First. For
  // example, First 25 starts batch 2 at index 20 and skips items 20 to 24. Items is an end index
  // here, and no batch runs when it is not above the start.
  for (int batch = options.First / kBatch, first = batch * kBatch; first < options.Items;
       first += kBatch, ++batch) {
    marketsim::TGenOptions gen;
    gen.Shops = 1;
    gen.ItemsPerShop = std::min(kBatch, options.Items - first);
    gen.Seed = options.Seed * 1000003 + static_cast<uint64_t>(batch);
    gen.Pictures = options.Pictures;
    gen.PropPictures = options.PropPictures;
    gen.DescPictures = options.DescPictures;
    // 7 and the usual range of 46 sizes share no factor, so the batches walk every size.
    gen.DescKb = options.MinDescKb + (batch * 7) % sizes;
    gen.LargeEvery = 0;
    // The document lives for one batch only, so `each` must not keep a reference to an item after
    // it returns.
    rapidjson::Document doc = marketsim::GenerateCatalogue(gen);
    auto& items = doc["shops"][0]["items"];
    int index = first;
    for (auto& item : items.GetArray()) {
      if (index >= options.First) {
        FillBase(item, options.BaseUrl, doc.GetAllocator());
        each(item, index);
      }
      ++index;
    }
  }
}

std::unique_ptr<TItem> ToItem(const rapidjson::Value& item, int index) {
  auto record = std::make_unique<TItem>();
  record->GetData(&item);
  // Replaces the id that GetData read: index 7 gives "10000000007".
  record->num_iid = std::to_string(10000000000LL + index);
  return record;
}

std::vector<std::string> Descriptions(const TCorpusOptions& options) {
  std::vector<std::string> descriptions;
  descriptions.reserve(options.Items);
  ForEachItem(options, [&](const rapidjson::Value& item, int) {
    // Copied, because the item is gone once the callback returns.
    descriptions.emplace_back(item["desc"].GetString(), item["desc"].GetStringLength());
  });
  return descriptions;
}

}  // namespace vistrel::bench
