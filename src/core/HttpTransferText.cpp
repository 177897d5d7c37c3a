/*
 * Turns transfer failures into the Chinese texts a seller reads, each ending with the exact code.
 * libcurl result codes and HTTP statuses are looked up in two private tables. A code missing from
 * its table falls back to a general text: libcurl's own message for result codes, and a
 * server-fault or refusal wording for statuses. The other functions build fixed texts for read
 * timeouts, size bounds, broken compressed bodies, a stop by the caller and a failed handle.
 */
#include "core/HttpTransferText.h"

#include <curl/curl.h>

namespace vistrel {
namespace {

// Answers nullptr for every code it does not list, which tells CurlErrorText to fall back to
// curl_easy_strerror.
const char* CurlText(int code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "不支持的网址协议";
    case CURLE_URL_MALFORMAT:
      return "网址格式不正确";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "找不到代理服务器";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "找不到服务器（域名无法解析）";
    case CURLE_COULDNT_CONNECT:
      return "连接被拒绝，无法连接到服务器";
    case CURLE_WEIRD_SERVER_REPLY:
      return "服务器的回复无法识别";
    case CURLE_PARTIAL_FILE:
      return "回复不完整，连接提前断开";
    case CURLE_WRITE_ERROR:
      return "无法保存收到的数据";
    case CURLE_OUT_OF_MEMORY:
      return "内存不足";
    case CURLE_OPERATION_TIMEDOUT:
      return "连接超时";
    case CURLE_SSL_CONNECT_ERROR:
      return "安全连接（SSL/TLS）建立失败";
    case CURLE_TOO_MANY_REDIRECTS:
      return "网页跳转次数过多";
    case CURLE_GOT_NOTHING:
      return "服务器没有返回任何数据";
    case CURLE_SEND_ERROR:
      return "发送数据失败";
    case CURLE_RECV_ERROR:
      return "接收数据失败，连接被断开";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "服务器的安全证书无法验证";
    case CURLE_BAD_CONTENT_ENCODING:
      return "无法识别回复的压缩方式";
    case CURLE_SSL_CACERT_BADFILE:
      return "无法读取根证书";
    default:
      return nullptr;
  }
}

// Answers nullptr for an unlisted status, which lets HttpStatusText choose a general wording by
// range.
const char* StatusText(long status) {
  switch (status) {
    case 400:
      return "请求无效";
    case 401:
      return "需要登录验证";
    case 403:
      return "禁止访问";
    case 404:
      return "网页不存在";
    case 405:
      return "请求方式不被允许";
    case 408:
      return "服务器等待请求超时";
    case 410:
      return "网页已被删除";
    case 429:
      return "请求过于频繁，被服务器拒绝";
    case 500:
      return "服务器内部错误";
    case 502:
      return "网关错误";
    case 503:
      return "服务器暂时不可用";
    case 504:
      return "网关超时";
    default:
      return nullptr;
  }
}

}  // namespace

std::string CurlErrorText(int curlCode) {
  // The code goes in full-width parentheses and is appended in both branches, so 7 always ends the
  // text with "（7）".
  const std::string code = "（" + std::to_string(curlCode) + "）";
  if (const char* text = CurlText(curlCode)) return text + code;
  return std::string("网络错误：") + curl_easy_strerror(static_cast<CURLcode>(curlCode)) + code;
}

std::string HttpStatusText(long status) {
  const char* text = StatusText(status);
  // An unlisted status of 500 or above reads as a server fault, anything lower as a refusal; 418
  // gives the refusal text, 507 the server-fault text.
  if (!text) text = status >= 500 ? "服务器出错" : "请求被服务器拒绝";
  return std::string(text) + "（HTTP " + std::to_string(status) + "）";
}

std::string ReadTimeoutText(long timeoutMs) {
  // Rounds up to whole seconds so a short timeout never shows as 0: 1500 ms gives (1500+999)/1000
  // = 2, 1000 ms gives 1.
  const long seconds = (timeoutMs + 999) / 1000;
  return "读取超时（" + std::to_string(seconds) + " 秒内没有收到数据）";
}

std::string TooLargeText(size_t limitBytes, bool inflated) {
  // Whole mebibytes with the remainder dropped: 32<<20 gives "32 MB", and 5.5 MiB shows as "5 MB".
  const std::string size = std::to_string(limitBytes / (1024 * 1024)) + " MB";
  return inflated ? "解压后的回复超过 " + size : "回复超过 " + size;
}

std::string BrokenBodyText(const std::string& contentEncoding) {
  return contentEncoding + " 压缩数据已损坏，无法解压";
}

std::string StoppedText() { return "已停止"; }

std::string NoClientText() { return "无法创建网络连接"; }

}  // namespace vistrel
