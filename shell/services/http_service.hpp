// The HTTP service: fetch-style requests that the web view's cross-origin
// rules do not bind, limited to the HTTP allow-list. Each request runs on a
// worker thread of its own and its body reaches the page chunk by chunk, as
// the bytes arrive; cancelling ends the transfer at once.
//
// The page's side is one streamed request in five operations:
//   http.fetch          {url, method, headers, body} -> request id (nothing is sent yet)
//   http.fetchSend      {rid} -> {status, statusText, url, headers} once the headers arrive
//   http.fetchReadBody  {rid} -> {data: base64} for the next bytes, or {done: true}
//   http.fetchCancel    {rid} -> ends the transfer, before or after the headers
//   http.fetchCancelBody{rid} -> the same, from the body's side
#pragma once

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/services/service.hpp"

namespace penmoor {

struct HttpRequest;

class HttpService : public NativeService {
 public:
  HttpService();
  ~HttpService() override;
  const char* name() const override { return "http"; }
  void start(ShellEnv& env, Router& router) override;

  // Called on the main thread whenever a worker has news for request `id`.
  void pump(uint64_t id);

 private:
  friend struct HttpRequest;
  void create(const Json& args, Reply reply);
  void send(uint64_t id, Reply reply);
  void read(uint64_t id, Reply reply);
  void cancel(uint64_t id);
  void retire(uint64_t id);  // forgets a request; its worker is joined once it ends
  void run(std::shared_ptr<HttpRequest> req);
  CURLcode transfer(HttpRequest& req, char* errbuf);
  void configure(CURL* easy, HttpRequest& req);

  std::shared_ptr<HttpScope> scope_;
  std::map<uint64_t, std::shared_ptr<HttpRequest>> requests_;
  std::vector<std::shared_ptr<HttpRequest>> retired_;  // forgotten, their workers not yet joined
  uint64_t next_id_ = 1;
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
  std::string cookie_file_;
  std::string user_agent_;
  std::string_view roots_;
  std::shared_ptr<bool> alive_;
};

}  // namespace penmoor
