#include "platform/render/keep_libraries_loaded.h"

#include <dlfcn.h>
#include <link.h>

#include <cstddef>

namespace engine::test_support {

void keep_libraries_loaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        // RTLD_NOLOAD reopens only what is already there; RTLD_NODELETE makes later closes no-ops.
        if (info->dlpi_name && info->dlpi_name[0])
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace engine::test_support
