#include "app/app.h"

namespace KestrelQuiverfall {

int run_app(int, char**) { return 0; }

}  // namespace KestrelQuiverfall
