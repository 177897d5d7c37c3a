/*
 * Checks the shared helpers. StrToMd5Hex hashes text after converting it to a code page, and
 * EncryptStrHex and DecryptHexStr encipher it as upper-case hex in 8-byte blocks. Also covered are
 * GUID names, the version and app path, file URLs, and TInstallConfig loading vistrel.conf. The
 * code page is process-wide state: SetAnsiCodePage changes it for every later test, and tests that
 * set another page put GBK back. TInstallConfig writes defaults and a new key only on a first
 * start or a missing key; any file it cannot read is left untouched and the load fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "core/CommonFuncs.h"
#include "core/Digest.h"
#include "core/InstallConfig.h"
#include "core/SecretCipher.h"
#include "core/TextCodec.h"
#include "support/TempDir.h"

using namespace vistrel;

namespace {
const std::string kKey = "0123456789ABCDEF";
}

// Without a code page argument, StrToMd5Hex uses the global page, so after SetAnsiCodePage("GBK")
// it matches the explicit GBK digest.
TEST(Md5, KnownDigestsInBothCodePages) {
  // Expected values computed outside the code with md5sum (and iconv for GBK).
  EXPECT_EQ(StrToMd5Hex("abc", "UTF-8"), "900150983CD24FB0D6963F7D28E17F72");
  EXPECT_EQ(StrToMd5Hex("淘宝店铺", "UTF-8"), "6D88E684EE3A32613F02C90F25E68CC2");
  EXPECT_EQ(StrToMd5Hex("淘宝店铺", "GBK"), "4F3232C31A7F8E62602CA6B556ABDA07");
  SetAnsiCodePage("GBK");
  EXPECT_EQ(StrToMd5Hex("淘宝店铺"), "4F3232C31A7F8E62602CA6B556ABDA07");
}

struct CipherCase {
  std::string plain;
  // Expected length of the hex text: 16 digits for each 8-byte block.
  size_t hexDigits;
  friend std::ostream& operator<<(std::ostream& o, const CipherCase& c) {
    return o << '"' << c.plain << '"';
  }
};

class CipherTest : public ::testing::TestWithParam<CipherCase> {};

// Text is converted to the code page before enciphering. For example "abcdefghi" is 9 bytes,
// padded to 16, so 32 digits, and decrypting gives the 9 bytes plus 7 zero bytes.
TEST_P(CipherTest, BlockCountAndRoundTrip) {
  const auto& c = GetParam();
  std::string hex = EncryptStrHex(c.plain, kKey);
  EXPECT_EQ(hex.size(), c.hexDigits);
  EXPECT_TRUE(std::regex_match(hex, std::regex("[0-9A-F]*")));
  std::string back = DecryptHexStr(hex, kKey);
  // The zero bytes that filled the last block come back too.
  std::string expected = c.plain;
  size_t ansiLength = Utf8ToAnsi(c.plain).size();
  // Empty text still takes one full block of 8 zero bytes; otherwise the length is rounded up to a
  // multiple of 8.
  size_t padded = ansiLength == 0 ? 8 : (ansiLength + 7) / 8 * 8;
  expected.append(padded - ansiLength, '\0');
  EXPECT_EQ(back, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CipherTest,
                         ::testing::Values(CipherCase{"", 16}, CipherCase{"abcdefgh", 16},
                                           CipherCase{"abcdefghi", 32},
                                           CipherCase{"a1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d6", 64},
                                           CipherCase{"密钥", 16}));

TEST(Cipher, KnownVectorAndBadInput) {
  // DES-ECB of "abcdefgh" under 0123456789ABCDEF, computed with
  //   printf abcdefgh | openssl enc -des-ecb -K 0123456789ABCDEF -nopad \
  //     -provider legacy -provider default
  EXPECT_EQ(EncryptStrHex("abcdefgh", kKey), "8FB1F64BBB168810");
  // Any non-hex digit makes decryption return empty text.
  EXPECT_EQ(DecryptHexStr("8FB1F64BBB16881Z", kKey), "");
  EXPECT_EQ(DecryptHexStr("8FB1F64BBB168810F", kKey), "abcdefgh");  // odd digit ignored
  // A key that is not 16 characters long gives empty output.
  EXPECT_EQ(EncryptStrHex("x", "short"), "");
}

TEST(Guid, ThirtyTwoLowerHexDigitsAndUnique) {
  std::string a = NewGuidName(), b = NewGuidName();
  EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{32}"))) << a;
  EXPECT_NE(a, b);
}

TEST(CommonFuncs, VersionAndAppPath) {
  EXPECT_TRUE(std::regex_match(GetFileVer(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")));
  std::string path = GetAppPath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), '/');
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(CommonFuncs, FileUrl) {
  // A space becomes %20, and a non-ASCII character becomes each of its UTF-8 bytes as %XX in upper
  // case.
  EXPECT_EQ(PathToFileUrl("/tmp/a b/宝/"), "file:///tmp/a%20b/%E5%AE%9D/");
}

TEST(InstallConfig, FirstStartWritesDefaultsAndSecretKey) {
  test::TTempDir home;
  TInstallConfig config;
  // A first Load in an empty home creates vistrel.conf with mode 0600 and a new DesKey of 16
  // upper-case hex digits.
  ASSERT_TRUE(config.Load(home.Path()));
  auto file = home / "vistrel.conf";
  ASSERT_TRUE(std::filesystem::exists(file));
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::regex_match(config.DesKey(), std::regex("[0-9A-F]{16}")));
  EXPECT_EQ(config.CodePage(), "GBK");
  EXPECT_EQ(config.SandboxUrl(), "http://gw.api.tbsandbox.com/router/rest");
  EXPECT_EQ(config.AuthorizeUrl(), "http://container.api.taobao.com/container?appkey={appkey}");
  EXPECT_EQ(config.AuthCallbackUrl(), "http://127.0.0.1/vistrel/authorized");
  EXPECT_NE(test::ReadFile(file).find("\nAuthCallbackUrl=http://127.0.0.1/vistrel/authorized\n"),
            std::string::npos);

  // A second start keeps the key; a value set in the file wins over the default.
  std::string key = config.DesKey();
  std::string text = test::ReadFile(file);
  // A key written later in the file overrides the default for that key.
  text += "ApiUrl=http://127.0.0.1:1/router/rest\n";
  test::WriteFile(file, text);
  TInstallConfig again;
  ASSERT_TRUE(again.Load(home.Path()));
  EXPECT_EQ(again.DesKey(), key);
  EXPECT_EQ(again.ApiUrl(), "http://127.0.0.1:1/router/rest");
}

// The owner's values are read, and a missing DesKey is generated and written into the file.
TEST(InstallConfig, MissingDesKeyIsMadeAndAdded) {
  test::TTempDir home;
  test::WriteFile(home / "vistrel.conf", "# mine\nMainWebHost=127.0.0.1:8080\n");
  TInstallConfig config;
  ASSERT_TRUE(config.Load(home.Path()));
  EXPECT_EQ(config.MainWebHost(), "127.0.0.1:8080");
  EXPECT_EQ(config.DesKey().size(), 16u);
  EXPECT_NE(test::ReadFile(home / "vistrel.conf").find("DesKey=" + config.DesKey()),
            std::string::npos);
}

TEST(InstallConfig, UnknownCodePageStopsTheStartNamingTheValue) {
  test::TTempDir home;
  const std::string text = "CodePage=NOPE\nDesKey=0123456789ABCDEF\n";
  test::WriteFile(home / "vistrel.conf", text);
  TInstallConfig config;
  std::string error;
  EXPECT_FALSE(config.Load(home.Path(), &error));
  EXPECT_NE(error.find("CodePage=NOPE"), std::string::npos) << error;
  EXPECT_EQ(test::ReadFile(home / "vistrel.conf"), text);
  EXPECT_EQ(AnsiCodePage(), "GBK") << "the code page in force is kept";
}

struct BrokenConfCase {
  const char* name;
  std::string text;
  const char* line;    // the line the message names
  const char* reason;  // a part of the message that says what is wrong
  friend std::ostream& operator<<(std::ostream& o, const BrokenConfCase& c) { return o << c.name; }
};

class BrokenConfTest : public ::testing::TestWithParam<BrokenConfCase> {};

// A file that is there but cannot be read as it stands is never replaced: a new DesKey would make
// every stored secret unreadable, and defaults would drop the owner's addresses.
TEST_P(BrokenConfTest, StopsNamingTheFileAndTheLineAndKeepsTheFile) {
  test::TTempDir home;
  test::WriteFile(home / "vistrel.conf", GetParam().text);
  TInstallConfig config;
  std::string error;
  EXPECT_FALSE(config.Load(home.Path(), &error));
  EXPECT_NE(error.find((home / "vistrel.conf").string()), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().line), std::string::npos) << error;
  EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
  EXPECT_EQ(test::ReadFile(home / "vistrel.conf"), GetParam().text);
  EXPECT_EQ(AnsiCodePage(), "GBK");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenConfTest,
    ::testing::Values(
        BrokenConfCase{"ShortDesKey", "ApiUrl=http://h/r\nDesKey=0123456789ABCDE\n", "第 2 行",
                       "DesKey"},
        BrokenConfCase{"DesKeyNotHex", "# mine\n\nDesKey=0123456789ABCDEG\n", "第 3 行",
                       "16 位十六进制数字"},
        BrokenConfCase{"EmptyDesKey", "DesKey=\nApiUrl=http://h/r\n", "第 1 行", "DesKey"},
        BrokenConfCase{"Garbage",
                       "ApiUrl=http://h/r\n\x01\x9c\xffgarbage\nDesKey=0123456789ABCDEF\n",
                       "第 2 行", "键=值"},
        BrokenConfCase{"NoKeyName", "=value\nDesKey=0123456789ABCDEF\n", "第 1 行", "键=值"},
        BrokenConfCase{"UnknownCodePage", "DesKey=0123456789ABCDEF\nCodePage=NOPE\n", "第 2 行",
                       "CodePage=NOPE"}));

TEST(InstallConfig, MissingDesKeyIsAddedAndTheOwnersLinesStay) {
  test::TTempDir home;
  const std::string text = "# mine\nApiUrl=http://127.0.0.1:9/router/rest\nx-note=kept\n";
  test::WriteFile(home / "vistrel.conf", text);
  TInstallConfig config;
  ASSERT_TRUE(config.Load(home.Path()));
  const std::string now = test::ReadFile(home / "vistrel.conf");
  // The owner's text, including the unknown key x-note and the comment, stays byte for byte; only
  // the DesKey line is appended after it.
  EXPECT_EQ(now.substr(0, text.size()), text);
  EXPECT_EQ(now.substr(text.size()), "DesKey=" + config.DesKey() + "\n");
  EXPECT_EQ(config.ApiUrl(), "http://127.0.0.1:9/router/rest");
}

TEST(Cipher, TextTheCodePageCannotHoldIsNeverEnciphered) {
  EXPECT_EQ(EncryptStrHex("key\xF0\x9F\x98\x80", kKey), "") << "GBK has no emoji";
  // An unknown code page makes both enciphering and deciphering give empty text. GBK is set back
  // before any check, so later tests run with it.
  SetAnsiCodePage("NOPE");
  const std::string unknown = EncryptStrHex("abcdefgh", kKey);
  const std::string back = DecryptHexStr("8FB1F64BBB168810", kKey);
  SetAnsiCodePage("GBK");
  EXPECT_EQ(unknown, "");
  EXPECT_EQ(back, "");
  EXPECT_EQ(EncryptStrHex("abcdefgh", kKey), "8FB1F64BBB168810");
}
