# Builds the web interface into ui/dist whenever one of its sources changed,
# so that the executable always carries the current interface.
set(MORVANE_UI_DIR ${CMAKE_SOURCE_DIR}/ui)
set(MORVANE_UI_DIST ${MORVANE_UI_DIR}/dist)
set(MORVANE_UI_STAMP ${CMAKE_BINARY_DIR}/ui-dist.stamp)
# The MP3 encoder's script as the install step patched it.
set(MORVANE_MP3_ENCODER ${MORVANE_UI_DIR}/node_modules/@breezystack/lamejs/dist/lamejs.iife.js)

file(GLOB_RECURSE MORVANE_UI_SOURCES CONFIGURE_DEPENDS
  ${MORVANE_UI_DIR}/app/*
  ${MORVANE_UI_DIR}/lib/*
  ${MORVANE_UI_DIR}/components/*
  ${MORVANE_UI_DIR}/models/*
  ${MORVANE_UI_DIR}/gemini/*
  ${MORVANE_UI_DIR}/audio/*
  ${MORVANE_UI_DIR}/local/*
  ${MORVANE_UI_DIR}/batch/*
  ${MORVANE_UI_DIR}/emotion/*
  ${MORVANE_UI_DIR}/public/*)
list(FILTER MORVANE_UI_SOURCES EXCLUDE REGEX "\\.test\\.(ts|tsx)$")
list(FILTER MORVANE_UI_SOURCES EXCLUDE REGEX "/public/voice-previews/")
list(APPEND MORVANE_UI_SOURCES
  ${MORVANE_UI_DIR}/index.html
  ${MORVANE_UI_DIR}/package.json
  ${MORVANE_UI_DIR}/package-lock.json
  ${MORVANE_UI_DIR}/vite.config.ts
  ${MORVANE_UI_DIR}/tsconfig.json
  ${MORVANE_MP3_ENCODER})

# The voice previews are generated into public/, from where Vite copies them
# into the build (and the development server serves them).
set(MORVANE_VOICE_PREVIEWS_STAMP ${CMAKE_BINARY_DIR}/voice-previews.stamp)
add_custom_command(
  OUTPUT ${MORVANE_VOICE_PREVIEWS_STAMP}
  COMMAND ${CMAKE_SOURCE_DIR}/scripts/make-voice-previews.sh ${MORVANE_UI_DIR}/public/voice-previews
  COMMAND ${CMAKE_COMMAND} -E touch ${MORVANE_VOICE_PREVIEWS_STAMP}
  DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-voice-previews.sh
  COMMENT "Speaking the voice previews"
  VERBATIM)

# A changed Gemini origin builds the interface again.
set(MORVANE_UI_SETTINGS ${CMAKE_BINARY_DIR}/ui-settings.txt)
file(CONFIGURE OUTPUT ${MORVANE_UI_SETTINGS} CONTENT "MORVANE_GEMINI_ORIGIN=${MORVANE_GEMINI_ORIGIN}\n")

# At every build, so that a plain npm ci stops the next one, whether or not
# the interface is built again.
find_program(NODE node REQUIRED)
add_custom_target(morvane_mp3_encoder_check
  COMMAND ${NODE} ${CMAKE_SOURCE_DIR}/scripts/check-mp3-encoder.mjs ${MORVANE_MP3_ENCODER}
  VERBATIM)

find_program(NPM npm REQUIRED)
add_custom_command(
  OUTPUT ${MORVANE_UI_STAMP}
  COMMAND ${CMAKE_COMMAND} -E env MORVANE_GEMINI_ORIGIN=${MORVANE_GEMINI_ORIGIN} ${NPM} run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${MORVANE_UI_STAMP}
  WORKING_DIRECTORY ${MORVANE_UI_DIR}
  DEPENDS ${MORVANE_UI_SOURCES} ${MORVANE_VOICE_PREVIEWS_STAMP} ${MORVANE_UI_SETTINGS}
  COMMENT "Building the web interface into ui/dist"
  VERBATIM)
add_custom_target(morvane_ui_dist DEPENDS ${MORVANE_UI_STAMP})
add_dependencies(morvane_ui_dist morvane_mp3_encoder_check)
