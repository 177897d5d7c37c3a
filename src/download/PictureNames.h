#pragma once
#include <string>

#include "core/DateTime.h"

namespace vistrel {

// The last four characters of a picture address, each character that cannot stand in a file
// name here or on the users' Windows machines ("/", NUL, "\", ":", "*", "?", """, "<", ">",
// "|") replaced by "_", so that an address can never place a file outside its folder.
std::string SafeAddressTail(const std::string& url);

// The name of a downloaded description picture: the day as "yyyyMMdd", `guidName`, then the
// safe tail of the address, or ".jpg" when the address has four characters or fewer.
std::string DescImageFileName(const std::string& url, const TDateTime& day,
                              const std::string& guidName);

// The file of a main or property picture: folder + recorded name + ".tbi".
std::string ItemImageFileName(const std::string& folder, const std::string& recordedName);

}  // namespace vistrel
