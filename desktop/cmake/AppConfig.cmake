# Reads desktop/app.json, the one source of the program's identity and build inputs, into CMake:
# what the program compiles in and what the build and the package take from it agree by construction.
#   CELDOR_PRODUCT_NAME, CELDOR_VERSION, CELDOR_APP_ID, CELDOR_PACKAGE_NAME, CELDOR_PACKAGE_DESCRIPTION
#   CELDOR_WEB_DIR        build.web, the folder of the embedded pages
#   CELDOR_BUNDLE_ICONS   build.icons, in their order
#   CELDOR_DEFAULT_ICON   the first PNG of build.icons: the window's icon, decoded at build time
# build.dev_url only records the default server address for development builds; CMake's
# CELDOR_DEFAULT_SERVER_URL sets it, and the built program never reads it.
set(celdor_app_json ${CMAKE_CURRENT_LIST_DIR}/../app.json)
cmake_path(ABSOLUTE_PATH celdor_app_json NORMALIZE)
cmake_path(GET celdor_app_json PARENT_PATH celdor_app_dir)
file(READ ${celdor_app_json} celdor_app_json_text)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${celdor_app_json})

string(JSON CELDOR_PRODUCT_NAME GET "${celdor_app_json_text}" product_name)
string(JSON CELDOR_VERSION GET "${celdor_app_json_text}" version)
string(JSON CELDOR_APP_ID GET "${celdor_app_json_text}" identifier)
string(JSON CELDOR_PACKAGE_NAME GET "${celdor_app_json_text}" package name)
string(JSON CELDOR_PACKAGE_DESCRIPTION GET "${celdor_app_json_text}" package description)
if(NOT CELDOR_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "desktop/app.json says version ${CELDOR_VERSION}, the project ${PROJECT_VERSION}")
endif()

# Paths in build.* are relative to app.json.
string(JSON celdor_web GET "${celdor_app_json_text}" build web)
cmake_path(ABSOLUTE_PATH celdor_web BASE_DIRECTORY ${celdor_app_dir} NORMALIZE OUTPUT_VARIABLE CELDOR_WEB_DIR)
string(REGEX REPLACE "/$" "" CELDOR_WEB_DIR "${CELDOR_WEB_DIR}")
if(NOT EXISTS ${CELDOR_WEB_DIR}/index.html)
  message(FATAL_ERROR "desktop/app.json: build.web (${CELDOR_WEB_DIR}) has no index.html")
endif()

set(CELDOR_BUNDLE_ICONS)
set(CELDOR_DEFAULT_ICON)
string(JSON celdor_icon_count LENGTH "${celdor_app_json_text}" build icons)
math(EXPR celdor_last_icon "${celdor_icon_count} - 1")
foreach(i RANGE ${celdor_last_icon})
  string(JSON celdor_icon GET "${celdor_app_json_text}" build icons ${i})
  cmake_path(ABSOLUTE_PATH celdor_icon BASE_DIRECTORY ${celdor_app_dir} NORMALIZE)
  if(NOT EXISTS ${celdor_icon})
    message(FATAL_ERROR "desktop/app.json: the icon ${celdor_icon} does not exist")
  endif()
  list(APPEND CELDOR_BUNDLE_ICONS ${celdor_icon})
  if(NOT CELDOR_DEFAULT_ICON AND celdor_icon MATCHES "\\.png$")
    set(CELDOR_DEFAULT_ICON ${celdor_icon})
  endif()
endforeach()
if(NOT CELDOR_DEFAULT_ICON)
  message(FATAL_ERROR "desktop/app.json: build.icons names no PNG for the window's icon")
endif()
