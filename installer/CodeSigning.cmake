# The certificate and key that sign our programs, libraries and the installer
# package (Authenticode). A release build passes its own; a developer's tree
# makes a self-signed development certificate once and says so.
#
# Sets RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE and RIGSMITH_CODE_SIGNING_KEY_FILE (PEM).

set(RIGSMITH_CODE_SIGNING_CERTIFICATE "" CACHE FILEPATH
  "Code-signing certificate (PEM, with its chain). Empty: a development certificate of this build tree's own.")
set(RIGSMITH_CODE_SIGNING_KEY "" CACHE FILEPATH
  "Private key of the code-signing certificate (PEM, unencrypted).")

if(RIGSMITH_CODE_SIGNING_CERTIFICATE OR RIGSMITH_CODE_SIGNING_KEY)
  foreach(_variable RIGSMITH_CODE_SIGNING_CERTIFICATE RIGSMITH_CODE_SIGNING_KEY)
    if(NOT ${_variable})
      message(FATAL_ERROR "Code signing needs both RIGSMITH_CODE_SIGNING_CERTIFICATE and RIGSMITH_CODE_SIGNING_KEY")
    endif()
    get_filename_component(_file "${${_variable}}" ABSOLUTE)
    if(NOT EXISTS "${_file}")
      message(FATAL_ERROR "${_variable} names no file: ${_file}")
    endif()
    set(${_variable}_FILE "${_file}")
  endforeach()
  message(STATUS "Programs, libraries and the package are signed with ${RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE}")
  set(RIGSMITH_CODE_SIGNING_IS_DEVELOPMENT OFF)
else()
  set(RIGSMITH_CODE_SIGNING_IS_DEVELOPMENT ON)
  set(_directory ${CMAKE_BINARY_DIR}/signing)
  set(RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE ${_directory}/code-signing-development-certificate.pem)
  set(RIGSMITH_CODE_SIGNING_KEY_FILE ${_directory}/code-signing-development-key.pem)
  if(NOT EXISTS "${RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE}" OR NOT EXISTS "${RIGSMITH_CODE_SIGNING_KEY_FILE}")
    message(STATUS "Making this build tree's development code-signing certificate (RSA, 3072 bits)")
    file(MAKE_DIRECTORY ${_directory})
    # Written under temporary names: only a complete pair takes the final names.
    execute_process(
      COMMAND ${RIGSMITH_OPENSSL} req -x509 -newkey rsa:3072 -nodes -sha256 -days 3650
              -subj "/O=Torla AS/CN=Torla Rigsmith development build (not for release)"
              -addext extendedKeyUsage=codeSigning
              -keyout ${RIGSMITH_CODE_SIGNING_KEY_FILE}.tmp -out ${RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE}.tmp
      RESULT_VARIABLE _made ERROR_VARIABLE _error OUTPUT_QUIET)
    if(NOT _made EQUAL 0)
      file(REMOVE ${RIGSMITH_CODE_SIGNING_KEY_FILE}.tmp ${RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE}.tmp)
      message(FATAL_ERROR "Cannot make the development code-signing certificate: ${_error}")
    endif()
    file(RENAME ${RIGSMITH_CODE_SIGNING_KEY_FILE}.tmp ${RIGSMITH_CODE_SIGNING_KEY_FILE})
    file(RENAME ${RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE}.tmp ${RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE})
  endif()
  message(WARNING "No RIGSMITH_CODE_SIGNING_CERTIFICATE given: programs, libraries and the package are signed "
    "with this build tree's development certificate ${RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE}, which no "
    "Windows machine trusts; pass -DRIGSMITH_CODE_SIGNING_CERTIFICATE=<PEM> -DRIGSMITH_CODE_SIGNING_KEY=<PEM> "
    "for a release.")
endif()
# The package tests sign packages of their own with the same pair.
set(RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE ${RIGSMITH_CODE_SIGNING_CERTIFICATE_FILE} CACHE INTERNAL "")
set(RIGSMITH_CODE_SIGNING_KEY_FILE ${RIGSMITH_CODE_SIGNING_KEY_FILE} CACHE INTERNAL "")
