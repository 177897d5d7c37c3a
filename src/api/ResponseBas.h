#pragma once
#include <rapidjson/document.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Record.h"

namespace vistrel {

using TJsonValue = rapidjson::Value;
// A parsed reply; the caller owns it.
using TJsonDocument = rapidjson::Document;

// A list that owns its records.
template <class T>
using TObjectList = std::vector<std::unique_ptr<T>>;

// Base of every record read from a reply.
class TResponseBasAbs : public TRecord {
 public:
  // Resets the record and reads `value` into it; 0 when it is not a JSON object, else 1.
  virtual int GetData(const TJsonValue* value) = 0;
  // Resets the record before a read.
  virtual void InitData() = 0;
  // Sets every field of the field table from the member of the same name.
  virtual void Unmarshal(const TJsonValue& object) = 0;
};

class TError_response;

// Reads a record by name: a field takes the member whose name equals its own exactly, the
// first one when a name repeats; a missing or empty member gives the field's zero value, so a
// record reused for many replies carries nothing over.
class TResponseBas : public TResponseBasAbs {
 public:
  TResponseBas();
  ~TResponseBas() override;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }

  int GetData(const TJsonValue* value) override;
  void InitData() override;
  void Unmarshal(const TJsonValue& object) override;

  // The code of the reply's "error_response", or 0 when it has none.
  int GetErrorCode(const TJsonValue* reply);
  // The error record of the last GetErrorCode; absent before the first.
  TError_response* Error_response() const { return FError_response.get(); }

  // The member `name` of an object; none for any other value or a missing member.
  static const TJsonValue* GetJSONValue(const TJsonValue* value, const char* name);
  // A string's contents or a number's digits; empty for literals, objects and arrays.
  static std::string JsonText(const TJsonValue* value);

  // Reads a JSON array into `list` (emptied first), dropping elements that are not objects;
  // answers the count. A value that is not an array answers 0 and leaves the list alone.
  template <class T>
  static int GetListData(const TJsonValue* value, TObjectList<T>& list) {
    if (!value || !value->IsArray()) return 0;
    list.clear();
    int count = 0;
    for (const auto& element : value->GetArray()) {
      std::unique_ptr<T> record = T::MyCreate();
      if (record->GetData(&element) > 0) {
        list.push_back(std::move(record));
        ++count;
      }
    }
    return count;
  }

 private:
  std::unique_ptr<TError_response> FError_response;
};

}  // namespace vistrel
