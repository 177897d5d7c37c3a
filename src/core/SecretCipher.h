#pragma once
#include <string>

namespace vistrel {

// The cipher of stored API secrets: the text's ANSI bytes in blocks of eight (the last one
// filled with zero bytes, at least one block), each enciphered alone with DES, written as
// upper-case hexadecimal. The key is the installation's DesKey (16 hexadecimal digits).
std::string EncryptStrHex(const std::string& plain);
std::string DecryptHexStr(const std::string& cipherHex);

// The same with an explicit key of 16 hexadecimal digits. Empty result for a bad key, or for a
// text that the code page cannot convert without loss.
std::string EncryptStrHex(const std::string& plain, const std::string& keyHex);
std::string DecryptHexStr(const std::string& cipherHex, const std::string& keyHex);

}  // namespace vistrel
