#pragma once
#include <rapidjson/document.h>

#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "BodyCodec.h"

namespace vistrel::marketsim {

struct TApiError {
  int Code = 0;
  std::string Msg, SubCode, SubMsg;
};

// What a request should suffer. Fields left empty leave the normal behaviour.
struct TFaultPlan {
  std::optional<int> LatencyMs;
  std::optional<int> LatencyMaxMs;  // with LatencyMs: a random latency in [LatencyMs, LatencyMaxMs]
  std::optional<TBodyEncoding> Encoding;
  bool EmptyBody = false;
  bool BrokenBody = false;
  std::optional<int> Status;
  std::optional<int> StallMs;
  bool NonJson = false;
  std::optional<int> InflateMb;  // the body becomes gzip that inflates to this many MiB of zeros
  std::optional<TApiError> Error;

  // Faults that stand in for the whole reply: the request is not served at all.
  bool ReplacesReply() const { return EmptyBody || NonJson || (Status && *Status != 200); }
};

// One rule: where it applies (every condition given must hold) and what it does.
struct TFaultRule {
  std::string Path;    // prefix of the request path; empty: every path
  std::string Item;    // num_iid of taobao.item.get, or id of an item page
  std::string Method;  // API method
  std::string Nick;    // nick of taobao.shop.get
  int Times = 0;       // applies to this many requests, then goes; 0: for ever
  double Rate = 1;     // the share of matching requests it applies to, drawn at random
  TFaultPlan Plan;
};

struct TRequestFacts {
  std::string Path, Item, Method, Nick;
};

// The rules in force, from the command line and the control endpoint. Thread-safe.
class TFaultSet {
 public:
  // Reads a rule from JSON; unknown members and out-of-range values are errors.
  static std::optional<TFaultRule> ParseRule(const rapidjson::Value& json, std::string* error);
  static std::optional<TFaultRule> ParseRuleText(const std::string& text, std::string* error);

  void Add(TFaultRule rule);
  void Clear();
  size_t Count() const;
  // Merges every rule that applies, in the order they were added (later rules win), and uses
  // up one application of each.
  TFaultPlan Take(const TRequestFacts& facts);

 private:
  mutable std::mutex FLock;
  std::vector<TFaultRule> FRules;
  std::mt19937 FRandom{20261216};  // the draws of rules with a rate; fixed, so runs repeat
};

}  // namespace vistrel::marketsim
