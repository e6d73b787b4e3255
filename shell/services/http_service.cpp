/*
 * Carries out HTTPS requests for the page, with curl on one worker thread per sent request and
 * replies given on the main thread. A request is created with an id, sent, then read until it
 * ends; create only checks and stores it, and send starts run, which calls transfer once per
 * redirect hop. The curl callbacks put the head and body bytes into the shared HttpRequest under
 * its mutex and call notify_main, and pump then answers whichever reply is waiting. Cookies, DNS
 * results and TLS sessions are shared through one curl share handle.
 */
#include "shell/services/http_service.hpp"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <optional>
#include <thread>
#include <vector>

#include "shell/common/main_thread.hpp"
#include "shell/context/app_context.hpp"

namespace penmoor {

namespace {
constexpr size_t kMaxBuffered = 4 * 1024 * 1024;  // a worker waits while the page has this much unread
// Up to ten redirects are followed, which makes at most eleven transfers; an eleventh redirect
// ends the request with an error.
constexpr long kMaxRedirects = 10;

bool token(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
  });
}

bool header_value_ok(const std::string& s) {
  // The explicit length 3 keeps the NUL in the search set; without it the string would end at that
  // byte. A CR or LF in a value would begin a new header line.
  return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(std::string s) {
  auto not_space = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), not_space));
  s.erase(std::find_if(s.rbegin(), s.rend(), not_space).base(), s.end());
  return s;
}

// Headers the transfer itself sets; the page's values for them are dropped.
bool transfer_header(const std::string& lower_name) {
  static const std::array<std::string_view, 7> names = {"host", "content-length", "transfer-encoding", "connection",
                                                        "accept-encoding", "expect", "keep-alive"};
  return std::find(names.begin(), names.end(), lower_name) != names.end();
}

}  // namespace

// State of one request, held by shared_ptr in the service and in the worker's closure, so it lasts
// while run still uses it, even after cancel has dropped it from requests_.
struct HttpRequest {
  uint64_t id = 0;
  CheckedUrl url;
  std::string method = "GET";
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  HttpService* service = nullptr;
  std::shared_ptr<bool> service_alive;

  // Shared with the worker, under `mu`.
  std::mutex mu;
  std::condition_variable cv;
  bool started = false, head_ready = false, finished = false, cancelled = false;
  std::string error;
  Json head;
  std::string buffered;
  CURLM* multi = nullptr;  // set while the transfer runs, for waking it up on cancel
  // Must be joined before the request is destroyed: destroying a joinable std::thread ends the
  // program.
  std::thread worker;

  // The header block being received, and the one before the body.
  int block_status = 0;
  std::string block_reason;
  Json block_headers = Json::array();

  // Main thread only.
  std::optional<Reply> pending_send, pending_read;
  std::atomic<bool> pump_scheduled{false};

  // Queues at most one pump at a time: while one is waiting, further news is left for it to find.
  // The closure keeps only a weak reference to the flag, so a pump still queued after the service
  // and its requests are gone does nothing.
  void notify_main() {
    if (pump_scheduled.exchange(true)) return;
    std::weak_ptr<bool> alive = service_alive;
    HttpService* svc = service;
    uint64_t rid = id;
    run_on_main([alive, svc, rid] {
      if (alive.lock()) svc->pump(rid);
    });
  }
};

namespace {

// The Location of the header block just received, when it is a redirect.
std::string redirect_location(const HttpRequest& req) {
  int s = req.block_status;
  if (!(s == 300 || s == 301 || s == 302 || s == 303 || s == 307 || s == 308)) return {};
  for (const auto& h : req.block_headers)
    if (lower(h[0].get<std::string>()) == "location") return h[1].get<std::string>();
  return {};
}

size_t on_header(char* data, size_t size, size_t n, void* ud) {
  auto* req = static_cast<HttpRequest*>(ud);
  std::string line(data, size * n);
  std::string t = trim(line);
  // A status line starts a new block, so the headers of an earlier answer are dropped. "HTTP/1.1
  // 404 Not Found" gives 404 and "Not Found"; "HTTP/2 200" has no second space and gives 200 with
  // an empty reason.
  if (line.rfind("HTTP/", 0) == 0) {
    req->block_headers = Json::array();
    auto sp = t.find(' ');
    req->block_status = sp == std::string::npos ? 0 : std::atoi(t.c_str() + sp + 1);
    auto sp2 = sp == std::string::npos ? std::string::npos : t.find(' ', sp + 1);
    req->block_reason = sp2 == std::string::npos ? "" : t.substr(sp2 + 1);
    return size * n;
  }
  if (!t.empty()) {
    auto colon = t.find(':');
    if (colon != std::string::npos)
      req->block_headers.push_back({trim(t.substr(0, colon)), trim(t.substr(colon + 1))});
    return size * n;
  }
  // The end of one header block. Informational answers (and a proxy's CONNECT
  // answer) are skipped; a redirect is followed by the worker; anything else
  // is the response.
  if (req->block_status < 200 || !redirect_location(*req).empty()) return size * n;
  std::lock_guard lock(req->mu);
  if (!req->head_ready) {
    req->head_ready = true;
    req->head = {{"status", req->block_status}, {"statusText", req->block_reason}, {"headers", req->block_headers}};
  }
  req->notify_main();
  return size * n;
}

size_t on_body(char* data, size_t size, size_t n, void* ud) {
  auto* req = static_cast<HttpRequest*>(ud);
  std::unique_lock lock(req->mu);
  if (!req->head_ready) return size * n;  // the body of a redirect
  // The size is checked before the append, so the buffer can pass the limit by one chunk. Waiting
  // here stops curl from reading the socket, which can slow the server down to the page's pace;
  // pump or a cancel ends the wait.
  req->cv.wait(lock, [&] { return req->cancelled || req->buffered.size() < kMaxBuffered; });
  if (req->cancelled) return 0;
  req->buffered.append(data, size * n);
  lock.unlock();
  req->notify_main();
  return size * n;
}

int on_progress(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* req = static_cast<HttpRequest*>(ud);
  std::lock_guard lock(req->mu);
  return req->cancelled ? 1 : 0;
}

}  // namespace

HttpService::HttpService() : alive_(std::make_shared<bool>(true)) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  share_ = curl_share_init();
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  // Workers use the share at the same time, so each kind of data gets its own mutex, indexed by
  // the curl constant. The plus sign turns the lambda into a plain function pointer, which a
  // variadic call such as curl_share_setopt needs.
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data d, curl_lock_access, void* self) {
    static_cast<HttpService*>(self)->share_locks_[d].lock();
  });
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data d, void* self) {
    static_cast<HttpService*>(self)->share_locks_[d].unlock();
  });
}

// Runs on the main thread once the event loop has ended (the window closed or
// Quit): every transfer still on its way is cancelled, which closes its
// connection, and its worker is joined before the service goes.
HttpService::~HttpService() {
  alive_.reset();
  std::vector<std::shared_ptr<HttpRequest>> all = retired_;
  for (auto& [id, req] : requests_) all.push_back(req);
  for (auto& req : all) {
    {
      std::lock_guard lock(req->mu);
      req->cancelled = true;
      if (req->multi) curl_multi_wakeup(req->multi);
    }
    req->cv.notify_all();
  }
  // The share handle and the members that workers read must last until this loop ends, so the
  // cleanup comes after it.
  for (auto& req : all)
    if (req->worker.joinable() && req->worker.get_id() != std::this_thread::get_id()) req->worker.join();
  requests_.clear();
  retired_.clear();
  curl_share_cleanup(share_);
}

void HttpService::start(ShellEnv& env, Router& router) {
  scope_ = env.http_scope;
  const Identity& id = env.context->config.identity;
  user_agent_ = "penmoor-http/" + id.version.text;
  roots_ = root_certificates();
  g_mkdir_with_parents(env.folders.cache.c_str(), 0700);
  cookie_file_ = env.folders.cache + "/.cookies";
  // Load the cookies kept by earlier runs into the shared store.
  if (CURL* easy = curl_easy_init()) {
    curl_easy_setopt(easy, CURLOPT_SHARE, share_);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, cookie_file_.c_str());
    curl_easy_setopt(easy, CURLOPT_COOKIELIST, "RELOAD");
    curl_easy_cleanup(easy);
  }

  auto with_rid = [](const Json& a) -> std::optional<uint64_t> {
    if (!a.is_object() || !a.contains("rid") || !a["rid"].is_number_unsigned()) return std::nullopt;
    return a["rid"].get<uint64_t>();
  };
  router.add("http.fetch", [this](const Json& a, Reply r) { create(a, r); });
  router.add("http.fetchSend", [this, with_rid](const Json& a, Reply r) {
    auto id = with_rid(a);
    if (!id) return r.fail("missing argument \"rid\"");
    send(*id, r);
  });
  router.add("http.fetchReadBody", [this, with_rid](const Json& a, Reply r) {
    auto id = with_rid(a);
    if (!id) return r.fail("missing argument \"rid\"");
    read(*id, r);
  });
  auto cancel_op = [this, with_rid](const Json& a, Reply r) {
    auto id = with_rid(a);
    if (!id) return r.fail("missing argument \"rid\"");
    cancel(*id);
    r.done();
  };
  router.add("http.fetchCancel", cancel_op);
  router.add("http.fetchCancelBody", cancel_op);
}

// Checks the whole request and stores it without starting a transfer. It stays in requests_ until
// a send fails, a read reports the end or an error, or it is cancelled.
void HttpService::create(const Json& a, Reply reply) {
  auto url = arg_string(a, "url");
  if (!url) return reply.fail(url.error());
  auto checked = scope_->check("http.fetch", variant_http_address(*url));
  if (!checked) return reply.fail(checked.error());
  auto req = std::make_shared<HttpRequest>();
  req->url = std::move(*checked);
  if (a.contains("method") && a["method"].is_string()) req->method = a["method"].get<std::string>();
  std::transform(req->method.begin(), req->method.end(), req->method.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  if (!token(req->method)) return reply.fail("invalid method");
  if (a.contains("headers") && a["headers"].is_array()) {
    for (const auto& h : a["headers"]) {
      if (!h.is_array() || h.size() != 2 || !h[0].is_string() || !h[1].is_string())
        return reply.fail("invalid header");
      std::string name = h[0].get<std::string>(), value = h[1].get<std::string>();
      if (!token(name) || !header_value_ok(value)) return reply.fail("invalid header: " + name.substr(0, 64));
      if (transfer_header(lower(name))) continue;
      req->headers.emplace_back(name, value);
    }
  }
  if (a.contains("body") && a["body"].is_string()) req->body = a["body"].get<std::string>();
  req->id = next_id_++;
  req->service = this;
  req->service_alive = alive_;
  requests_[req->id] = req;
  reply.ok(req->id);
}

void HttpService::send(uint64_t id, Reply reply) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return reply.fail("no such request");
  auto req = it->second;
  if (req->pending_send || req->started) return reply.fail("request already sent");
  req->pending_send = reply;
  req->started = true;
  req->worker = std::thread([this, req] { run(req); });
}

void HttpService::read(uint64_t id, Reply reply) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return reply.fail("no such request");
  if (it->second->pending_read) return reply.fail("a read is already waiting");
  it->second->pending_read = reply;
  // Bytes or an end that arrived before this read may have no further notification coming, so pump
  // is called directly.
  pump(id);
}

// Stops the worker wherever it is: the wakeup ends a poll, the notify ends a wait for buffer
// space, and the flag is seen by the progress callback. Waiting replies fail at once, without
// waiting for the thread, and a pump queued earlier finds no such id.
void HttpService::cancel(uint64_t id) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  auto req = it->second;
  {
    std::lock_guard lock(req->mu);
    req->cancelled = true;
    if (req->multi) curl_multi_wakeup(req->multi);
  }
  req->cv.notify_all();
  if (req->pending_send) std::exchange(req->pending_send, std::nullopt)->fail("aborted");
  if (req->pending_read) std::exchange(req->pending_read, std::nullopt)->fail("aborted");
  retire(id);
}

void HttpService::retire(uint64_t id) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  if (it->second->worker.joinable()) retired_.push_back(it->second);
  requests_.erase(it);
  // Join the workers that have finished; a cancelled one ends within moments.
  for (auto r = retired_.begin(); r != retired_.end();) {
    bool finished;
    {
      std::lock_guard lock((*r)->mu);
      finished = (*r)->finished;
    }
    // A worker is never joined from its own thread (that throws
    // "Resource deadlock avoided" and ends the program).
    if (finished && (*r)->worker.get_id() != std::this_thread::get_id()) {
      (*r)->worker.join();
      r = retired_.erase(r);
    } else {
      ++r;
    }
  }
}

// Answers what it can with the state so far, in a fixed order: the head, then buffered bytes, then
// the end. If a transfer breaks with bytes still buffered, the next read gets those bytes and the
// one after it gets the error.
void HttpService::pump(uint64_t id) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  auto req = it->second;
  // Cleared before the state is read, so news that comes during this call queues another pump
  // instead of being lost.
  req->pump_scheduled = false;
  std::unique_lock lock(req->mu);
  if (req->pending_send && (req->head_ready || req->finished)) {
    auto reply = *std::exchange(req->pending_send, std::nullopt);
    if (req->head_ready) {
      Json head = req->head;
      // The worker changes url only while following redirects, before head_ready is set, so this
      // is the final address.
      head["url"] = req->url.url;
      head["rid"] = id;
      lock.unlock();
      reply.ok(head);
      lock.lock();
    } else {
      std::string err = req->error;
      lock.unlock();
      reply.fail(err.empty() ? "no response" : err);
      retire(id);
      return;
    }
  }
  if (!req->pending_read) return;
  if (!req->buffered.empty()) {
    // Takes the whole buffer at once, which lets a waiting worker continue. The bytes go out as
    // base64 because a JSON string cannot hold arbitrary bytes: 4 MiB becomes 5,592,408
    // characters.
    std::string chunk = std::move(req->buffered);
    req->buffered.clear();
    lock.unlock();
    req->cv.notify_all();
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(chunk.data()), chunk.size());
    Json out = {{"data", b64}};
    g_free(b64);
    std::exchange(req->pending_read, std::nullopt)->ok(out);
    return;
  }
  if (req->finished) {
    std::string err = req->error;
    lock.unlock();
    auto reply = *std::exchange(req->pending_read, std::nullopt);
    err.empty() ? reply.ok(Json{{"done", true}}) : reply.fail(err);
    retire(id);
  }
}

void HttpService::configure(CURL* easy, HttpRequest& req) {
  curl_easy_setopt(easy, CURLOPT_CURLU, req.url.handle.get());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  // curl must not follow redirects itself, since run has to check each target first.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SHARE, share_);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(easy, CURLOPT_COOKIEJAR, cookie_file_.c_str());
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent_.c_str());
  // Servers are verified against the compiled-in roots only.
  curl_blob roots{const_cast<char*>(roots_.data()), roots_.size(), CURL_BLOB_NOCOPY};
  // With CURL_BLOB_NOCOPY curl reads the certificate bytes in place, so what roots_ views must
  // last until the handle is cleaned up.
  curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &req);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &req);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &req);
  // A HEAD sent as a custom method would leave curl waiting for a body, so it has its own option.
  if (req.method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  else if (req.method == "POST" && req.body) curl_easy_setopt(easy, CURLOPT_POST, 1L);
  else if (req.method != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  // A body given with GET or HEAD is not sent. curl does not copy the data, so req.body must stay
  // unchanged during the transfer, and the size is given because the body may contain NUL bytes.
  if (req.body && req.method != "GET" && req.method != "HEAD") {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req.body->data());
  }
}

// Runs one request without following redirects, and returns when it is complete, has failed or is
// cancelled. It drives a multi handle rather than curl_easy_perform because curl_multi_poll can be
// woken from another thread.
CURLcode HttpService::transfer(HttpRequest& req, char* errbuf) {
  CURL* easy = curl_easy_init();
  CURLM* multi = curl_multi_init();
  curl_slist* headers = nullptr;
  // curl takes "Name:" as an order to remove a header, so an empty value is written "Name;", which
  // sends the header empty.
  for (const auto& [name, value] : req.headers)
    headers = curl_slist_append(headers, (name + (value.empty() ? ";" : ": " + value)).c_str());
  headers = curl_slist_append(headers, "Expect:");
  configure(easy, req);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errbuf);
  CURLcode result = CURLE_OK;
  curl_multi_add_handle(multi, easy);
  {
    std::lock_guard lock(req.mu);
    req.multi = multi;
  }
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    if (!running) {
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE) result = m->data.result;
      break;
    }
    {
      std::lock_guard lock(req.mu);
      if (req.cancelled) {
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
    }
    // Waits up to a second for traffic. A wakeup sent just before this call still makes it return
    // at once.
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  {
    // From here cancel can no longer reach the handle, which is freed below.
    std::lock_guard lock(req.mu);
    req.multi = nullptr;
  }
  curl_multi_remove_handle(multi, easy);
  curl_easy_setopt(easy, CURLOPT_COOKIELIST, "FLUSH");
  curl_easy_cleanup(easy);
  curl_multi_cleanup(multi);
  curl_slist_free_all(headers);
  return result;
}

void HttpService::run(std::shared_ptr<HttpRequest> req) {
  char errbuf[CURL_ERROR_SIZE] = "";
  std::string error;
  for (long hops = 0;; ++hops) {
    errbuf[0] = '\0';
    CURLcode result = transfer(*req, errbuf);
    if (result != CURLE_OK) {
      bool cancelled;
      {
        std::lock_guard lock(req->mu);
        cancelled = req->cancelled;
      }
      error = cancelled ? "aborted" : errbuf[0] ? std::string(errbuf) : curl_easy_strerror(result);
      break;
    }
    std::string location = redirect_location(*req);
    if (req->head_ready || location.empty()) break;
    // A redirect is followed only to an allow-listed address on the same host.
    if (hops == kMaxRedirects) {
      error = "too many redirects";
      break;
    }
    // Setting a relative Location on a copy of the current address resolves it: "/b" received for
    // the path /a/x gives the path /b on the same host.
    CurlUrl next(curl_url_dup(req->url.handle.get()));
    char* full = nullptr;
    if (!next || curl_url_set(next.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK ||
        curl_url_get(next.get(), CURLUPART_URL, &full, 0) != CURLUE_OK) {
      error = "invalid redirect";
      break;
    }
    std::string target = full;
    curl_free(full);
    auto checked = scope_->check("http.fetch", target);
    if (!checked || checked->host != req->url.host) {
      error = checked ? "not allowed: redirect to " + checked->host : checked.error();
      break;
    }
    int status = req->block_status;
    // A POST answered with 301, 302 or 303 goes on as a GET without its body; so does a PUT
    // answered with 303. A PUT after 302, or a POST after 307, is repeated with its body.
    if ((status == 303 && req->method != "HEAD") || ((status == 301 || status == 302) && req->method == "POST")) {
      req->method = "GET";
      req->body.reset();
    }
    req->url = std::move(*checked);
  }
  {
    std::lock_guard lock(req->mu);
    if (!error.empty()) {
      req->error = error;
    } else if (!req->head_ready) {
      // The transfer succeeded but on_header published no head. The page gets one made from what
      // was received, with 200 when no status was read.
      req->head_ready = true;
      req->head = {{"status", req->block_status ? req->block_status : 200},
                   {"statusText", req->block_reason},
                   {"headers", req->block_headers}};
    }
    // Set under the same lock as error and head, so pump sees them together.
    req->finished = true;
  }
  req->notify_main();
}

}  // namespace penmoor
