#pragma once
#include <filesystem>
#include <string>

namespace vistrel::test {

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  std::string Str() const { return FPath.string(); }
  std::filesystem::path operator/(const std::string& name) const { return FPath / name; }

 private:
  std::filesystem::path FPath;
};

// Writes a whole file (binary).
void WriteFile(const std::filesystem::path& path, const std::string& data);
std::string ReadFile(const std::filesystem::path& path);

// Runs a shell command; answers its exit status and puts its standard output in `out`.
int RunCommand(const std::string& command, std::string* out = nullptr);

}  // namespace vistrel::test
