#include "core/SecretCipher.h"

// Single DES in ECB mode is what the stored secrets were written with; only the low-level
// interface still offers it without the legacy provider.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>

#include "core/CommonFuncs.h"
#include "core/InstallConfig.h"
#include "core/TextCodec.h"

namespace vistrel {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool KeySchedule(const std::string& keyHex, DES_key_schedule& schedule) {
  if (keyHex.size() != 16) return false;
  DES_cblock key;
  for (int i = 0; i < 8; ++i) {
    int hi = HexDigit(keyHex[2 * i]), lo = HexDigit(keyHex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    key[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  DES_set_key_unchecked(&key, &schedule);
  return true;
}

}  // namespace

std::string EncryptStrHex(const std::string& plain, const std::string& keyHex) {
  DES_key_schedule schedule;
  if (!KeySchedule(keyHex, schedule)) return {};
  std::string bytes;
  // A text the code page cannot hold whole is refused: its remains would be stored as if they
  // were the secret.
  if (!TryUtf8ToAnsi(plain, bytes)) return {};
  size_t blocks = bytes.empty() ? 1 : (bytes.size() + 7) / 8;
  bytes.resize(blocks * 8, '\0');
  std::string hex;
  hex.reserve(blocks * 16);
  for (size_t b = 0; b < blocks; ++b) {
    DES_cblock in, out;
    std::memcpy(in, bytes.data() + b * 8, 8);
    DES_ecb_encrypt(&in, &out, &schedule, DES_ENCRYPT);
    hex += BytesToHex(std::string_view(reinterpret_cast<const char*>(out), sizeof out));
  }
  return hex;
}

std::string DecryptHexStr(const std::string& cipherHex, const std::string& keyHex) {
  DES_key_schedule schedule;
  if (!KeySchedule(keyHex, schedule)) return {};
  std::string bytes;
  for (size_t i = 0; i + 1 < cipherHex.size(); i += 2) {
    int hi = HexDigit(cipherHex[i]), lo = HexDigit(cipherHex[i + 1]);
    if (hi < 0 || lo < 0) return {};
    bytes += static_cast<char>(hi * 16 + lo);
  }
  if (bytes.empty()) return {};
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  std::string plain;
  for (size_t b = 0; b < bytes.size(); b += 8) {
    DES_cblock in, out;
    std::memcpy(in, bytes.data() + b, 8);
    DES_ecb_encrypt(&in, &out, &schedule, DES_DECRYPT);
    plain.append(reinterpret_cast<const char*>(out), 8);
  }
  // Zero bytes that filled the last block come back too; convert around them so they stay.
  std::string result;
  size_t start = 0;
  while (start < plain.size()) {
    size_t zero = plain.find('\0', start);
    size_t end = zero == std::string::npos ? plain.size() : zero;
    std::string utf8;
    if (!TryAnsiToUtf8(plain.substr(start, end - start), utf8)) return {};
    result += utf8;
    if (zero == std::string::npos) break;
    result += '\0';
    start = zero + 1;
  }
  return result;
}

std::string EncryptStrHex(const std::string& plain) {
  return EncryptStrHex(plain, InstallConfig().DesKey());
}

std::string DecryptHexStr(const std::string& cipherHex) {
  return DecryptHexStr(cipherHex, InstallConfig().DesKey());
}

}  // namespace vistrel
