# Authenticode signatures on what the Windows packages carry: velmora.exe,
# OpenVPN and the DLLs built for it from source, and the installer. The
# production certificate and key come from the build variables
# VELMORA_CODESIGN_CERT and VELMORA_CODESIGN_KEY (PEM); without them a
# development certificate, made once per build tree on the build host like
# the other development keys, signs instead. osslsigncode (Debian package)
# signs; cmake/SignFiles.cmake.in runs inside CPack.
set(VELMORA_CODESIGN_CERT "" CACHE FILEPATH "Authenticode certificate (PEM) for the Windows packages")
set(VELMORA_CODESIGN_KEY "" CACHE FILEPATH "Private key (PEM) of VELMORA_CODESIGN_CERT")

find_program(VELMORA_OSSLSIGNCODE osslsigncode)
if(NOT VELMORA_OSSLSIGNCODE)
    message(WARNING "No osslsigncode: the Windows packages are not signed")
    return()
endif()

if(VELMORA_CODESIGN_CERT AND VELMORA_CODESIGN_KEY)
    set(_signCert ${VELMORA_CODESIGN_CERT})
    set(_signKey ${VELMORA_CODESIGN_KEY})
else()
    set(_signCert ${CMAKE_BINARY_DIR}/devcerts/codesign.crt)
    set(_signKey ${CMAKE_BINARY_DIR}/devcerts/codesign.key)
    if(NOT EXISTS ${_signCert})
        find_program(OPENSSL_PROGRAM openssl REQUIRED)
        file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/devcerts)
        execute_process(
            COMMAND ${OPENSSL_PROGRAM} req -x509 -newkey rsa:3072 -nodes -days 3650 -sha256
                -subj "/CN=velmora development code signing/O=velmora developers"
                -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning"
                -keyout ${_signKey} -out ${_signCert}
            RESULT_VARIABLE _signResult OUTPUT_QUIET ERROR_QUIET)
        if(NOT _signResult EQUAL 0)
            message(FATAL_ERROR "Could not create the development code-signing certificate")
        endif()
        file(CHMOD ${_signKey} PERMISSIONS OWNER_READ OWNER_WRITE)
    endif()
    message(STATUS "No VELMORA_CODESIGN_CERT/VELMORA_CODESIGN_KEY: the Windows packages are signed with the development certificate ${_signCert}")
endif()
set(VELMORA_CODESIGN_USED_CERT ${_signCert} CACHE INTERNAL "")

set(_signMode staged)
configure_file(${CMAKE_CURRENT_LIST_DIR}/SignFiles.cmake.in ${CMAKE_BINARY_DIR}/SignStaged.cmake @ONLY)
set(_signMode packages)
configure_file(${CMAKE_CURRENT_LIST_DIR}/SignFiles.cmake.in ${CMAKE_BINARY_DIR}/SignPackages.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/SignStaged.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/SignPackages.cmake)
