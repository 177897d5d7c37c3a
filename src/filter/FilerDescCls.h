#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Currency.h"
#include "filter/FilerOptions.h"

namespace vistrel {

class TDxHtmlParser;
class TDxWebElement;
class TRegEx;

// One replacement rule: a regular expression and its replacement text.
struct tMyRegEx {
  std::string RegExStr;
  std::string RepStr;
  bool operator==(const tMyRegEx&) const = default;
};

// One picture/item pair; kept in the file, read by no filter.
struct tMyItem {
  std::string PicUrl;
  std::string ItemId;
  bool operator==(const tMyItem&) const = default;
};

// The owner's transformation rules for exported items, stored in Filer.dat in the home folder.
// An object is used by one thread at a time, except that a prepared object (PrepareRegEx) may be
// read by several threads at once as long as nobody changes it.
class TFilerDescCls {
 public:
  static constexpr const char* kFileName = "Filer.dat";

  // Every caller passes an empty name and no lists; a fresh object has no flag set.
  explicit TFilerDescCls(std::string nick = {}, std::vector<tMyItem> myItemList = {},
                         std::vector<tMyRegEx> myRegExList = {});

  // Filer.dat in the home folder (MyComm->MySoftPath).
  static std::string FilerFile();

  // Sets the default flags; touches nothing else.
  void InitData();
  // Loads the rules; lists are appended to. A missing file gives the default flags. A file
  // that is there but cannot be read as rules (unreadable, empty, cut short, not a JSON object)
  // gives the default flags too, and answers false with the file and the reason in `error`:
  // the caller says so rather than letting the defaults pass for the owner's rules.
  bool ReadData(const std::string& fileName, std::string* error = nullptr);
  // Writes the rules (compact JSON in the ANSI code page) through a temporary file. A file in
  // the way that cannot be read as rules is first copied aside (BrokenCopyName), its name in
  // `keptAside`, so no rules are lost unseen. False, with the reason in `error`, when the file
  // cannot be written or the copy cannot be made; the file is unchanged then.
  bool SaveData(const std::string& fileName, std::string* error = nullptr,
                std::string* keptAside = nullptr) const;
  // True, with the message of ReadData in `error`, when the file is there but cannot be read
  // as rules.
  static bool IsBrokenFile(const std::string& fileName, std::string* error = nullptr);
  // "FILE.broken-yyyyMMdd-HHmmss" (with "-2", "-3"... when that name is taken): where a broken
  // file is kept.
  static std::string BrokenCopyName(const std::string& fileName);

  // The rules as the compact JSON object of Filer.dat (UTF-8).
  std::string ToJson() const;
  // Reads a JSON object as ReadData does; false (nothing changed), with what is wrong in
  // `problem`, when the text is not one.
  bool LoadJson(const std::string& utf8, std::string* problem = nullptr);

  const std::string& Nick() const { return FNick; }
  void SetNick(const std::string& nick) { FNick = nick; }
  std::vector<tMyItem>& MyItemList() { return FMyItemList; }
  const std::vector<tMyItem>& MyItemList() const { return FMyItemList; }
  std::vector<tMyRegEx>& MyRegExList() { return FMyRegExList; }
  const std::vector<tMyRegEx>& MyRegExList() const { return FMyRegExList; }
  tFilerOptions FilerOption() const { return FFilerOption; }
  void SetFilerOption(tFilerOptions options) { FFilerOption = options; }

  // --- Description filters ---------------------------------------------------------------

  // The filter chain: removals and changes in the document model, the body read back, then
  // the replacement rules, then the prefix and suffix. False, with the pattern and the reason
  // in `error`, when a replacement rule cannot run or the description is past
  // html::THtmlLimits (too large, too deeply nested); the export run ends on it. `onLoaded` sees
  // the description's document before any step changes it, so a caller that reads the same
  // description need not parse it a second time.
  bool DoFiler(const std::string& desc, tFilerOptions filerOption, std::string& result,
               std::string* error = nullptr,
               const std::function<void(TDxHtmlParser&)>& onLoaded = {}) const;
  // The chain with the object's own flags.
  bool DoFiler(const std::string& desc, std::string& result, std::string* error = nullptr) const;

  // Each HTML step answers how many elements it removed or changed.
  // Removes the container of every image map.
  static int MapFiler(TDxHtmlParser& parser);
  // Removes the container of every picture whose address has a query part (seller services);
  // `keepContactIcons` spares the status icons of contact buttons.
  static int FuwuServerFiler(TDxHtmlParser& parser, bool keepContactIcons = false);
  // Removes the container of every instant-messenger contact button.
  static int DelWangWangFiler(TDxHtmlParser& parser);
  // Puts `nick` into contact buttons: "touid" of the link and "uid" of its status icon.
  static int ChgWangWangFiler(TDxHtmlParser& parser, const std::string& nick);
  // Removes every anchor that is not a contact button, with its content when `delText`,
  // otherwise leaving the content in its place.
  static int DelItemLink(TDxHtmlParser& parser, bool delText);
  static bool IsItemLink(const std::string& href);
  // Takes the element out, with its descendants when `delText`, otherwise leaving its
  // children where it stood; false for none.
  static bool DelElementLink(TDxWebElement element, bool delText);
  // Removes the element's container (its parent) with everything in it. When the container
  // is the body the element goes on its own, as the body is never removed. False, nothing
  // changed, when there is no container to remove.
  static bool DelHTMLElement(TDxWebElement element);
  // What DelHTMLElement takes out for `element`: its container, or the element itself when
  // the container is the body; none when nothing may go.
  static TDxWebElement RemovalOf(const TDxWebElement& element);
  // The description without the pictures whose address is `imgUrl` (letter case aside); one
  // log line per removed picture.
  static std::string DelImgLink(const std::string& desc, const std::string& imgUrl);
  // Reserved for the picture/item pairs; changes nothing.
  static int ChgItemList(TDxHtmlParser& parser, const std::vector<tMyItem>& itemList);

  // "http://" + the marketplace's main web host + "/webww/ww.php": the address every contact
  // button links to.
  static std::string ImLinkAddress();

  // --- Regular-expression rules -------------------------------------------------------------

  // Compiles every pattern of both rule lists once, so that later calls share them. False, with
  // the pattern and PCRE2's message in `error`, at the first invalid one. Call it again after
  // changing the lists; a pattern not prepared is compiled by the call that needs it.
  bool PrepareRegEx(std::string* error = nullptr);

  // Every match of `regExStr` in `desc` replaced by `repStr`. False, with the pattern and the
  // reason in `error`, when the pattern is invalid or cannot be run.
  static bool DoRegEx(const std::string& desc, const std::string& regExStr,
                      const std::string& repStr, std::string& result, std::string* error = nullptr);
  // The rules applied one after another, each to the result of the one before.
  bool DoRegExList(const std::string& desc, const std::vector<tMyRegEx>& regExList,
                   std::string& result, std::string* error = nullptr) const;

  // --- Transformations of single values for the export line --------------------------------

  // Title rules, then the prefix and the suffix, as the flags say. False as for DoRegExList.
  bool TransformTitle(const std::string& title, std::string& result,
                      std::string* error = nullptr) const;
  // The price plus the amount exactly, or times (100 + rate) / 100 rounded to whole yuan with
  // halves going to the even yuan.
  TCurrency AdjustPrice(TCurrency price) const;
  // ChgCount instead of the item's own quantity when foChgCount is set.
  int64_t ChangeQuantity(int64_t num) const;

  int AdjustPriceType = 0;
  TCurrency AdjustPriceCount;
  TCurrency AdjustPriceRate;
  int ChgCount = 0;
  std::string BeginTitleAdd;
  std::string EndTitleAdd;
  std::vector<tMyRegEx> RegExTitleKey;
  std::string BeginAddDesc;
  std::string EndAddDesc;

 private:
  std::shared_ptr<const TRegEx> CompiledRegEx(const std::string& pattern, std::string* error) const;

  std::string FNick;
  std::vector<tMyItem> FMyItemList;
  std::vector<tMyRegEx> FMyRegExList;
  tFilerOptions FFilerOption;
  // Patterns compiled by PrepareRegEx, by their text; only read afterwards.
  std::unordered_map<std::string, std::shared_ptr<const TRegEx>> FRegExCache;
};

}  // namespace vistrel
