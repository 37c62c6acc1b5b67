# Development CA and a localhost certificate for the development service.
# Made once per build tree with openssl; nothing secret is committed.
set(VELMORA_DEV_CERT_DIR ${CMAKE_BINARY_DIR}/devcerts)
set(VELMORA_DEV_CA_CERT ${VELMORA_DEV_CERT_DIR}/ca.crt)
set(VELMORA_DEV_CA_KEY ${VELMORA_DEV_CERT_DIR}/ca.key)
set(VELMORA_DEV_SERVER_CERT ${VELMORA_DEV_CERT_DIR}/localhost.crt)
set(VELMORA_DEV_SERVER_KEY ${VELMORA_DEV_CERT_DIR}/localhost.key)

# Made on the build host, also when building for Windows.
if(NOT EXISTS ${VELMORA_DEV_SERVER_CERT})
    find_program(OPENSSL_PROGRAM openssl REQUIRED)
    execute_process(
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-dev-certs.sh ${VELMORA_DEV_CERT_DIR}
        RESULT_VARIABLE certResult)
    if(NOT certResult EQUAL 0)
        message(FATAL_ERROR "Could not create the development certificates")
    endif()
endif()

# Development installer-signing key: the development service signs the
# installer it serves with it, and velmora-demo trusts its public half.
set(VELMORA_DEV_SIGNING_KEY ${VELMORA_DEV_CERT_DIR}/installer-signing.key)
set(VELMORA_DEV_SIGNING_PUBLIC_KEY_FILE ${VELMORA_DEV_CERT_DIR}/installer-signing.pub)
if(NOT EXISTS ${VELMORA_DEV_SIGNING_PUBLIC_KEY_FILE})
    find_program(OPENSSL_PROGRAM openssl REQUIRED)
    execute_process(
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/scripts/make-dev-signing-key.sh ${VELMORA_DEV_CERT_DIR}
        RESULT_VARIABLE signingKeyResult)
    if(NOT signingKeyResult EQUAL 0)
        message(FATAL_ERROR "Could not create the development installer-signing key")
    endif()
endif()
if(EXISTS ${VELMORA_DEV_SIGNING_PUBLIC_KEY_FILE})
    file(READ ${VELMORA_DEV_SIGNING_PUBLIC_KEY_FILE} VELMORA_DEV_SIGNING_PUBLIC_KEY)
    string(STRIP "${VELMORA_DEV_SIGNING_PUBLIC_KEY}" VELMORA_DEV_SIGNING_PUBLIC_KEY)
endif()
