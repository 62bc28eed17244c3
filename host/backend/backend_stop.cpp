#include "backend/backend_state.h"

namespace morvane::backend {

// The stop arrives with the backend launch; until then there is never a
// child to stop.
void BackendState::shutdown(bool) {}

}  // namespace morvane::backend
