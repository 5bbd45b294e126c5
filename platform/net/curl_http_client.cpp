// libcurl behind HttpClient. One worker thread drives a curl multi handle, so several downloads
// run side by side; finished transfers wait in a list until the main loop's poll() copies them
// into their results. The worker never touches a result, the main loop never touches curl.
#include "platform/net/curl_http_client.h"

#include <curl/curl.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/log.h"

namespace engine {
namespace {

// Passed by raw pointer from incoming_ to running_ to finished_. poll() deletes a finished job;
// whatever is left at shutdown goes through drop().
struct Job {
  std::shared_ptr<HttpResult> result;  // only poll() reads or writes what it points to
  std::string url;
  HttpLimits limits;
  CURL* easy = nullptr;
  std::vector<std::uint8_t> body;
  bool too_big = false;
  long status = 0;
  std::string error;
  // curl writes here through CURLOPT_ERRORBUFFER while the transfer runs, so a Job must stay at
  // one address.
  char error_text[CURL_ERROR_SIZE] = {};
};

// Runs on the worker inside curl_multi_perform, once per chunk. The check comes before the append,
// so body never exceeds the cap: with 262000 bytes held and a cap of 262144, a chunk of 200 is
// refused whole.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  Job& job = *static_cast<Job*>(user);
  const std::size_t n = size * count;
  if (job.body.size() + n > job.limits.max_body_bytes) {
    job.too_big = true;
    return 0;  // curl stops the transfer with a write error
  }
  job.body.insert(job.body.end(), data, data + n);
  return n;
}

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { run(); });
  }

  ~CurlHttpClient() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    // Cuts short the worker's wait in curl_multi_poll, which could otherwise hold up the join for
    // up to a second.
    curl_multi_wakeup(multi_);
    worker_.join();
    // With the worker gone no lock is needed. The results of these jobs never turn done, even if a
    // caller still holds them.
    for (Job* job : running_) drop(job);
    for (Job* job : incoming_) drop(job);
    for (Job* job : finished_) drop(job);
    curl_multi_cleanup(multi_);
  }

  void poll() override {
    finish_refused();
    std::vector<Job*> finished;
    {
      std::lock_guard lock(mutex_);
      // Only the swap needs the lock; the results are filled without holding up the worker.
      finished.swap(finished_);
    }
    for (Job* job : finished) {
      HttpResult& r = *job->result;
      r.status = job->status;
      r.error = std::move(job->error);
      // A failed request keeps its status but not its body, so the page sent with a 404 is dropped
      // with the job.
      if (r.error.empty()) r.body = std::move(job->body);
      r.done = true;
      delete job;
    }
  }

 protected:
  std::shared_ptr<const HttpResult> start_get(const std::string& url,
                                              const HttpLimits& limits) override {
    auto result = std::make_shared<HttpResult>();
    Job* job = new Job;
    job->result = result;
    job->url = url;
    job->limits = limits;
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(job);
    }
    curl_multi_wakeup(multi_);
    return result;
  }

 private:
  static void drop(Job* job) {
    if (job->easy) curl_easy_cleanup(job->easy);
    delete job;
  }

  /// Worker thread: add new jobs, move the transfers on, hand finished ones over.
  void run() {
    for (;;) {
      std::vector<Job*> fresh;
      {
        std::lock_guard lock(mutex_);
        // Leaves before taking incoming_, so no job is stranded in fresh, where the destructor
        // could not find it.
        if (stopping_) return;
        fresh.swap(incoming_);
      }
      for (Job* job : fresh) begin(job);
      int still_running = 0;
      curl_multi_perform(multi_, &still_running);
      int queued = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        Job* job = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &job);
        // The result code is passed by value, since msg is no longer valid once end() removes the
        // handle.
        end(job, msg->data.result);
      }
      // Sleeps until a socket is ready, curl has a timeout due, a wakeup arrives or a second
      // passes.
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
  }

  void begin(Job* job) {
    CURL* easy = curl_easy_init();
    if (!easy) {
      job->error = "cannot start a transfer";
      hand_over(job);
      return;
    }
    job->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, job->url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, job);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(job->limits.max_redirects));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(job->limits.connect_timeout_seconds * 1000.0));
    // Seconds become whole milliseconds, 15.0 to 15000; curl reads 0 as no time limit.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(job->limits.total_timeout_seconds * 1000.0));
    // Stops an answer early when the server announces its length; on_body catches those that do
    // not.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(job->limits.max_body_bytes));
    // Keeps curl from using signals for timeouts, which do not mix with threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A proxy from the environment must not see requests meant for this machine.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "quiverfall");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, job);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->error_text);
    if (curl_multi_add_handle(multi_, easy) != CURLM_OK) {
      job->error = "cannot start a transfer";
      hand_over(job);
      return;
    }
    running_.push_back(job);
  }

  void end(Job* job, CURLcode code) {
    curl_easy_getinfo(job->easy, CURLINFO_RESPONSE_CODE, &job->status);
    const std::size_t cap = job->limits.max_body_bytes;
    // too_big is tested first because curl reports on_body's refusal as a mere write error.
    if (job->too_big || code == CURLE_FILESIZE_EXCEEDED) {
      job->error = "answer larger than " + std::to_string(cap) + " bytes";
    } else if (code != CURLE_OK) {
      job->error = job->error_text[0] ? job->error_text : curl_easy_strerror(code);
    } else if (job->status < 200 || job->status >= 300) {
      // curl ends a 404 or 500 with CURLE_OK here, so the status has to decide.
      job->error = "HTTP " + std::to_string(job->status);
    }
    curl_multi_remove_handle(multi_, job->easy);
    curl_easy_cleanup(job->easy);
    job->easy = nullptr;
    std::erase(running_, job);
    // Comes last: once the job is in finished_, poll() may delete it on the main thread at any
    // moment.
    hand_over(job);
  }

  void hand_over(Job* job) {
    std::lock_guard lock(mutex_);
    finished_.push_back(job);
  }

  CURLM* multi_ = nullptr;
  std::thread worker_;
  std::mutex mutex_;
  bool stopping_ = false;       // guarded by mutex_
  std::vector<Job*> incoming_;  // guarded by mutex_
  std::vector<Job*> finished_;  // guarded by mutex_
  std::vector<Job*> running_;   // worker thread only (and the destructor after the join)
};

}  // namespace

std::unique_ptr<HttpClient> open_curl_http_client() { return std::make_unique<CurlHttpClient>(); }

}  // namespace engine
