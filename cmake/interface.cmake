# Builds the web interface into ui/dist whenever one of its sources changed,
# so that the executable always carries the current interface.
set(MORVANE_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(MORVANE_UI_DIST ${MORVANE_UI_DIR}/dist)
set(MORVANE_UI_STAMP ${CMAKE_BINARY_DIR}/ui-dist.stamp)

file(GLOB_RECURSE MORVANE_UI_SOURCES CONFIGURE_DEPENDS
  ${MORVANE_UI_DIR}/app/*
  ${MORVANE_UI_DIR}/lib/*
  ${MORVANE_UI_DIR}/components/*
  ${MORVANE_UI_DIR}/local/*
  ${MORVANE_UI_DIR}/cloud/*
  ${MORVANE_UI_DIR}/emotion/*
  ${MORVANE_UI_DIR}/public/*)
list(FILTER MORVANE_UI_SOURCES EXCLUDE REGEX "\\.test\\.(ts|tsx)$")
list(APPEND MORVANE_UI_SOURCES
  ${MORVANE_UI_DIR}/index.html
  ${MORVANE_UI_DIR}/package.json
  ${MORVANE_UI_DIR}/package-lock.json
  ${MORVANE_UI_DIR}/vite.config.ts
  ${MORVANE_UI_DIR}/tsconfig.json)

find_program(NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${MORVANE_UI_STAMP}
  COMMAND ${NPM} run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${MORVANE_UI_STAMP}
  WORKING_DIRECTORY ${MORVANE_UI_DIR}
  DEPENDS ${MORVANE_UI_SOURCES}
  COMMENT "Building the web interface into ui/dist"
  VERBATIM)
add_custom_target(morvane_ui_dist DEPENDS ${MORVANE_UI_STAMP})
