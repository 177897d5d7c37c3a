#pragma once
#include <cstdio>
#include <string>

namespace vistrel {

// The text of an export file: UTF-16LE after the mark FF FE. Lines go to a temporary file
// beside the target as they come, so memory stays flat however many items a run writes;
// Commit moves the file into place, also after a failed run, with the lines written so far.
class TExpFileStream {
 public:
  TExpFileStream() = default;
  ~TExpFileStream();  // removes the temporary file when it was never committed
  TExpFileStream(const TExpFileStream&) = delete;
  TExpFileStream& operator=(const TExpFileStream&) = delete;

  // Creates the temporary file in the target's folder and writes the mark. False, with the
  // reason in `error`, when it cannot be created.
  bool Open(const std::string& fileName, std::string* error = nullptr);
  // UTF-8 text, converted; a write error is kept for Commit.
  void WriteText(const std::string& utf8);
  // Writes everything out and renames it to the target, replacing a file of that name. False,
  // with the reason, when any write failed or the rename did; the target is then untouched.
  bool Commit(std::string* error = nullptr);

  const std::string& FileName() const { return FFileName; }

 private:
  void Flush();
  void Discard();

  std::string FFileName;
  std::string FTempName;
  int FFd = -1;
  std::string FBuffer;  // UTF-16LE bytes not yet written
  std::string FWriteError;
};

// UTF-8 to UTF-16LE bytes; a malformed sequence becomes U+FFFD.
void AppendUtf16Le(std::string& out, const std::string& utf8);

}  // namespace vistrel
