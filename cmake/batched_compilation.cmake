# A build from nothing (CI) compiles sources in batches and parses the common
# headers once per target: each batch then parses the headers and generates
# their inline code once instead of once per file, most of the build's time.
#
# Under ccache both are left off: a batch names its sources by absolute path,
# and a precompiled header is compiled anew in every build folder, so neither
# would be found in the cache that the developers' checkouts share.
if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
else()
  set(CMAKE_UNITY_BUILD ON)
endif()

set(MORVANE_COMMON_HEADERS
  <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional> <map> <memory>
  <mutex> <optional> <string> <string_view> <thread> <vector>
  <nlohmann/json.hpp>)

# morvane_precompile_headers(TARGET [HEADER...]): the standard and JSON
# headers that nearly every source includes, with the target's own heavy ones.
function(morvane_precompile_headers target)
  target_precompile_headers(${target} PRIVATE ${MORVANE_COMMON_HEADERS} ${ARGN})
endfunction()
