/*
 * Gives both picture kinds field tables that include the local IsLoadOk and FileName, so these
 * travel with the rest to and from the picture table. Reading a reply resets those two.
 */
#include "api/ItemImg.h"

namespace vistrel {

const TFieldTable& TItemImg::StaticFields() {
  static const TFieldTable table = TFieldTable(TResponseBas::StaticFields())
                                       .Add("id", &TItemImg::id)
                                       .Add("url", &TItemImg::url)
                                       .Add("position", &TItemImg::position)
                                       .Add("created", &TItemImg::created)
                                       .Add("IsLoadOk", &TItemImg::IsLoadOk)
                                       .Add("FileName", &TItemImg::FileName);
  return table;
}

const TFieldTable& TPropImg::StaticFields() {
  // The same table as the main picture's, plus `properties` between url and position.
  static const TFieldTable table = TFieldTable(TResponseBas::StaticFields())
                                       .Add("id", &TPropImg::id)
                                       .Add("url", &TPropImg::url)
                                       .Add("properties", &TPropImg::properties)
                                       .Add("position", &TPropImg::position)
                                       .Add("created", &TPropImg::created)
                                       .Add("IsLoadOk", &TPropImg::IsLoadOk)
                                       .Add("FileName", &TPropImg::FileName);
  return table;
}

// The local fields never come from a reply: FileName later names a file on this machine.
void TItemImg::Unmarshal(const TJsonValue& object) {
  TResponseBas::Unmarshal(object);
  // Reset after the base read, so even a reply member named IsLoadOk or FileName, which the table
  // would match, cannot set them.
  IsLoadOk = false;
  FileName.clear();
}

void TPropImg::Unmarshal(const TJsonValue& object) {
  TResponseBas::Unmarshal(object);
  // Same order and reason as in TItemImg::Unmarshal.
  IsLoadOk = false;
  FileName.clear();
}

}  // namespace vistrel
