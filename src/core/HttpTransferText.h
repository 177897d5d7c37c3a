#pragma once
#include <cstddef>
#include <string>

namespace vistrel {

// Why a transfer failed, in words a seller reads: Chinese, with the code that names the fault
// exactly kept in the text ("连接被拒绝（7）", "网页不存在（HTTP 404）").

// A libcurl result code (CURLcode); codes without a text of their own keep libcurl's.
std::string CurlErrorText(int curlCode);
// An HTTP status of 400 or above.
std::string HttpStatusText(long status);
// No bytes arrived for `timeoutMs` (connecting included).
std::string ReadTimeoutText(long timeoutMs);
// The raw (or, `inflated`, the inflated) body passed the request's bound of `limitBytes`.
std::string TooLargeText(size_t limitBytes, bool inflated);
// The body could not be inflated by its Content-Encoding.
std::string BrokenBodyText(const std::string& contentEncoding);
// The caller stopped the transfer before it ended.
std::string StoppedText();
// libcurl could not give a handle for the request.
std::string NoClientText();

}  // namespace vistrel
