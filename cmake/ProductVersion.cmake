# The product's name, maker and version as every deliverable states them: in a
# version resource of each program and library, and in rigsmith --version.
# The version is the project's; the installer package carries the same one.

set(RIGSMITH_PRODUCT_NAME "Torla Rigsmith for Mastercam")
set(RIGSMITH_COMPANY_NAME "Torla AS")

configure_file(${CMAKE_CURRENT_LIST_DIR}/product_version.h.in ${CMAKE_BINARY_DIR}/generated/version/product_version.h @ONLY)
add_library(rigsmith_product_version INTERFACE)
target_include_directories(rigsmith_product_version INTERFACE ${CMAKE_BINARY_DIR}/generated/version)

# rigsmith_add_version_resource(TARGET DESCRIPTION)
# Gives TARGET (a program or a DLL) a version resource of its own.
function(rigsmith_add_version_resource target description)
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    set(_version_file_type VFT_APP)
    set(_suffix .exe)
  else()
    set(_version_file_type VFT_DLL)
    set(_suffix .dll)
  endif()
  get_target_property(_name ${target} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${target})
  endif()
  set(_version_description "${description}")
  set(_version_internal_name "${_name}")
  set(_version_file_name "${_name}${_suffix}")
  set(_rc ${CMAKE_BINARY_DIR}/generated/version/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/version.rc.in ${_rc} @ONLY)
  target_sources(${target} PRIVATE ${_rc})
endfunction()
