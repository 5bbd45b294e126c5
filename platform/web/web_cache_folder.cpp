/*
 * Wraps a local data folder so that changes can outlive the visit. Lookups, reads and paths go
 * straight to the wrapped folder; a write or a removal goes there first, and only when it succeeds
 * is the page asked to store the folder.
 */
#include "platform/web/web_cache_folder.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, qf_cache_flush, (), { Module.qfCacheFlush(); });
// clang-format on

namespace engine {
namespace {

class WebCacheFolder final : public DataFolder {
 public:
  WebCacheFolder(std::unique_ptr<DataFolder> memory, std::vector<std::string> reserved)
      : DataFolder(std::move(reserved)), memory_(std::move(memory)) {}
  std::string path_of(const std::string& name) const override { return memory_->path_of(name); }

 protected:
  bool exists_checked(const std::string& name) override { return memory_->exists(name); }
  std::optional<std::vector<std::uint8_t>> read_checked(const std::string& name,
                                                        std::size_t max_bytes,
                                                        std::string& error) override {
    return memory_->read(name, max_bytes, error);
  }
  bool write_checked(const std::string& name, std::span<const std::uint8_t> bytes,
                     std::string& error) override {
    // A failed write returns before the flush. The flush gives no result, so true means that the
    // wrapped folder took the bytes, not that they are stored yet.
    if (!memory_->write_replacing(name, bytes, error)) return false;
    qf_cache_flush();
    return true;
  }
  // A torn picture taken away must stay away after a reload, so the removal is kept too.
  bool remove_checked(const std::string& name, std::string& error) override {
    if (!memory_->remove(name, error)) return false;
    qf_cache_flush();
    return true;
  }

 private:
  std::unique_ptr<DataFolder> memory_;  // the folder as the file system sees it
};

}  // namespace

std::unique_ptr<DataFolder> open_web_cache_folder(const std::string& dir,
                                                  std::vector<std::string> reserved) {
  // The inner folder gets the list while it is still whole: std::move is only a cast here, and the
  // list is moved out inside make_unique, after both arguments are ready.
  return std::make_unique<WebCacheFolder>(open_local_data_folder(dir, reserved),
                                          std::move(reserved));
}

}  // namespace engine
