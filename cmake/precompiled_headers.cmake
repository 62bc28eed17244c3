# morvane_precompile_headers(TARGET [HEADER...]): the standard and JSON
# headers that nearly every source includes, with the target's own heavy
# ones, parsed once per target.
#
# Under ccache they are left off: the header is compiled anew in every build
# folder, so each source that uses it would miss the cache.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()

set(MORVANE_COMMON_HEADERS
  <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional> <map> <memory>
  <mutex> <optional> <string> <string_view> <thread> <vector>
  <nlohmann/json.hpp>)

function(morvane_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${MORVANE_COMMON_HEADERS} ${ARGN})
endfunction()
