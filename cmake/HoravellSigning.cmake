# Authenticode signatures for the Windows files, made with osslsigncode when a certificate is
# given (-DHORAVELL_SIGN_PKCS12=cert.p12); without one the files stay unsigned and the build says
# so once.
set(HORAVELL_SIGN_PKCS12 ""
    CACHE FILEPATH
          "PKCS#12 file with the certificate and key that sign the Windows files (empty: unsigned)"
)
set(HORAVELL_SIGN_PASSWORD_FILE "" CACHE FILEPATH "a file holding the PKCS#12 file's password")
set(HORAVELL_SIGN_TIMESTAMP "" CACHE STRING "the RFC 3161 time-stamping service's URL")
set(HORAVELL_SIGN_SCRIPT "${PROJECT_SOURCE_DIR}/packaging/windows/sign.sh")

if(HORAVELL_SIGN_PKCS12)
    find_program(HORAVELL_OSSLSIGNCODE osslsigncode REQUIRED)
    message(STATUS "Windows files are signed with ${HORAVELL_SIGN_PKCS12}")
    # The command that signs the file given after it, as a list.
    set(HORAVELL_SIGN_COMMAND ${HORAVELL_SIGN_SCRIPT} ${HORAVELL_SIGN_PKCS12}
                              "${HORAVELL_SIGN_PASSWORD_FILE}" "${HORAVELL_SIGN_TIMESTAMP}"
    )
elseif(HORAVELL_PLATFORM STREQUAL "win32")
    message(STATUS "Windows files are not signed: HORAVELL_SIGN_PKCS12 is not set")
endif()

# horavell_sign(TARGET): the target's file is signed after each link, when signing is on.
function(horavell_sign target)
    if(HORAVELL_SIGN_COMMAND)
        add_custom_command(
            TARGET ${target}
            POST_BUILD
            COMMAND ${HORAVELL_SIGN_COMMAND} $<TARGET_FILE:${target}>
            VERBATIM
        )
    endif()
endfunction()
