/*
 * Turns JSON fault descriptions into TFaultRule values and keeps the rules in force behind one
 * mutex. ParseRule checks each member and its range and answers nothing, with a message, on the
 * first problem; ParseRuleText parses text first and hands over to it. Take runs once per request:
 * it tests every rule against the request's path, item, method and nick, merges those that apply
 * into one TFaultPlan, and uses up counted rules, removing them when their count runs out.
 */
#include "Faults.h"

#include <rapidjson/error/en.h>

namespace vistrel::marketsim {

namespace {

// Always answers false, so callers can write ok = Fail(...) or test || Fail(...); error may be
// null.
bool Fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

bool ReadInt(const rapidjson::Value& v, const char* name, int lo, int hi, std::optional<int>* out,
             std::string* error) {
  // Only JSON integers that fit an int pass; 1.5, true or text fail, as does any value outside
  // [lo, hi].
  if (!v.IsInt() || v.GetInt() < lo || v.GetInt() > hi)
    return Fail(error, std::string("\"") + name + "\" must be a whole number from " +
                           std::to_string(lo) + " to " + std::to_string(hi));
  *out = v.GetInt();
  return true;
}

bool ReadText(const rapidjson::Value& v, const char* name, std::string* out, std::string* error) {
  if (v.IsString()) {
    *out = v.GetString();
    return true;
  }
  // A numeric item id such as 123 becomes the text "123"; fractional numbers are refused.
  if (v.IsInt64()) {  // item ids may come as numbers
    *out = std::to_string(v.GetInt64());
    return true;
  }
  return Fail(error, std::string("\"") + name + "\" must be text");
}

bool ReadFlag(const rapidjson::Value& v, const char* name, bool* out, std::string* error) {
  if (!v.IsBool()) return Fail(error, std::string("\"") + name + "\" must be true or false");
  *out = v.GetBool();
  return true;
}

}  // namespace

std::optional<TFaultRule> TFaultSet::ParseRule(const rapidjson::Value& json, std::string* error) {
  if (!json.IsObject()) {
    Fail(error, "a fault must be a JSON object");
    return std::nullopt;
  }
  TFaultRule rule;
  TFaultPlan& p = rule.Plan;
  TApiError apiError;
  bool hasError = false;
  // Members are handled in the order they appear, and the first bad or unknown one ends parsing
  // with its message.
  for (const auto& m : json.GetObject()) {
    std::string name = m.name.GetString();
    const auto& v = m.value;
    bool ok = true;
    std::optional<int> number;
    if (name == "path") {
      ok = ReadText(v, "path", &rule.Path, error);
    } else if (name == "item") {
      ok = ReadText(v, "item", &rule.Item, error);
    } else if (name == "method") {
      ok = ReadText(v, "method", &rule.Method, error);
    } else if (name == "nick") {
      ok = ReadText(v, "nick", &rule.Nick, error);
    } else if (name == "times") {
      ok = ReadInt(v, "times", 0, 1000000000, &number, error);
      if (ok) rule.Times = *number;
    } else if (name == "rate") {
      if (!v.IsNumber() || v.GetDouble() <= 0 || v.GetDouble() > 1)
        ok = Fail(error, "\"rate\" must be a number above 0 and at most 1");
      else
        rule.Rate = v.GetDouble();
    } else if (name == "inflate_mb") {
      ok = ReadInt(v, "inflate_mb", 1, 4096, &p.InflateMb, error);
    } else if (name == "latency_ms") {
      ok = ReadInt(v, "latency_ms", 0, 600000, &p.LatencyMs, error);
    } else if (name == "latency_max_ms") {
      ok = ReadInt(v, "latency_max_ms", 0, 600000, &p.LatencyMaxMs, error);
    } else if (name == "stall_ms") {
      ok = ReadInt(v, "stall_ms", 0, 3600000, &p.StallMs, error);
    } else if (name == "status") {
      ok = ReadInt(v, "status", 200, 599, &p.Status, error);
    } else if (name == "encoding") {
      auto e = v.IsString() ? BodyEncodingOfName(v.GetString()) : std::nullopt;
      ok = e.has_value() ||
           Fail(error, "\"encoding\" must be auto, none, gzip, GZIP, deflate or deflate-raw");
      p.Encoding = e;
    } else if (name == "empty_body") {
      ok = ReadFlag(v, "empty_body", &p.EmptyBody, error);
    } else if (name == "broken_body") {
      ok = ReadFlag(v, "broken_body", &p.BrokenBody, error);
    } else if (name == "non_json") {
      ok = ReadFlag(v, "non_json", &p.NonJson, error);
    } else if (name == "error_code") {
      ok = ReadInt(v, "error_code", 1, 1000000, &number, error);
      if (ok) apiError.Code = *number;
      hasError = true;
    } else if (name == "error_msg") {
      ok = ReadText(v, "error_msg", &apiError.Msg, error);
    } else if (name == "sub_code") {
      ok = ReadText(v, "sub_code", &apiError.SubCode, error);
    } else if (name == "sub_msg") {
      ok = ReadText(v, "sub_msg", &apiError.SubMsg, error);
    } else {
      ok = Fail(error, "unknown fault member \"" + name + "\"");
    }
    if (!ok) return std::nullopt;
  }
  // error_msg, sub_code and sub_msg only describe an error reply, so without error_code they are
  // refused.
  if (!hasError &&
      (!apiError.Msg.empty() || !apiError.SubCode.empty() || !apiError.SubMsg.empty())) {
    Fail(error, "\"error_msg\", \"sub_code\" and \"sub_msg\" need \"error_code\"");
    return std::nullopt;
  }
  // latency_max_ms alone means a latency from 0 up to that maximum; filling LatencyMs here also
  // makes the dereference on the next check valid.
  if (p.LatencyMaxMs && !p.LatencyMs) p.LatencyMs = 0;
  if (p.LatencyMaxMs && *p.LatencyMaxMs < *p.LatencyMs) {
    Fail(error, "\"latency_max_ms\" must not be less than \"latency_ms\"");
    return std::nullopt;
  }
  if (hasError) {
    // An error given only a code still gets a message, so a parsed plan's Error never has an empty
    // Msg.
    if (apiError.Msg.empty()) apiError.Msg = "Remote service error";
    p.Error = apiError;
  }
  return rule;
}

std::optional<TFaultRule> TFaultSet::ParseRuleText(const std::string& text, std::string* error) {
  rapidjson::Document doc;
  doc.Parse(text.c_str(), text.size());
  if (doc.HasParseError()) {
    Fail(error,
         std::string("fault is not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()));
    return std::nullopt;
  }
  return ParseRule(doc, error);
}

void TFaultSet::Add(TFaultRule rule) {
  std::lock_guard lock(FLock);
  FRules.push_back(std::move(rule));
}

void TFaultSet::Clear() {
  std::lock_guard lock(FLock);
  FRules.clear();
}

size_t TFaultSet::Count() const {
  std::lock_guard lock(FLock);
  return FRules.size();
}

TFaultPlan TFaultSet::Take(const TRequestFacts& facts) {
  TFaultPlan plan;
  std::lock_guard lock(FLock);
  for (auto it = FRules.begin(); it != FRules.end();) {
    const TFaultRule& r = *it;
    // Path is a prefix test: an empty Path matches every request, and "/api" matches both "/api/x"
    // and "/apix". The other conditions must match exactly, and only when set.
    bool applies = facts.Path.compare(0, r.Path.size(), r.Path) == 0 &&
                   (r.Item.empty() || r.Item == facts.Item) &&
                   (r.Method.empty() || r.Method == facts.Method) &&
                   (r.Nick.empty() || r.Nick == facts.Nick);
    // The draw is made only for rules that otherwise match, so outcomes depend on which requests
    // arrive and in what order; a rule skipped by its rate keeps its count.
    if (applies && r.Rate < 1)
      applies = std::uniform_real_distribution<double>(0, 1)(FRandom) < r.Rate;
    if (!applies) {
      ++it;
      continue;
    }
    const TFaultPlan& p = r.Plan;
    // Latency and its maximum are copied as a pair, so a later rule with a fixed latency drops an
    // earlier rule's maximum.
    if (p.LatencyMs) {
      plan.LatencyMs = p.LatencyMs;
      plan.LatencyMaxMs = p.LatencyMaxMs;
    }
    if (p.Encoding) plan.Encoding = p.Encoding;
    if (p.Status) plan.Status = p.Status;
    if (p.StallMs) plan.StallMs = p.StallMs;
    if (p.Error) plan.Error = p.Error;
    if (p.InflateMb) plan.InflateMb = p.InflateMb;
    // The body flags only accumulate: once an applying rule sets one, later rules cannot clear it.
    plan.EmptyBody |= p.EmptyBody;
    plan.BrokenBody |= p.BrokenBody;
    plan.NonJson |= p.NonJson;
    // A counted rule loses one use per applying request: with Times 2 the first request leaves 1,
    // the second reaches 0 and removes it. Times 0 never counts down.
    if (r.Times > 0 && --it->Times == 0)
      it = FRules.erase(it);
    else
      ++it;
  }
  return plan;
}

}  // namespace vistrel::marketsim
