# Where `cmake --install` and the .deb put the Linux program's files, and the .deb itself
# (`cpack -G DEB` in a release build tree):
#
#   bin/horavell                                    the program
#   share/applications/horavell.desktop             its menu entry
#   share/icons/hicolor/NxN/apps/horavell.png       its icon, made from assets/Horavell.ico,
#                                                   at 16, 22, 24, 32, 48, 64, 128 and 256
#   share/man/man1/horavell.1.gz                    its manual page
#   share/horavell/autostart/horavell.desktop       a log-in entry, inert until the user copies
#                                                   it to ~/.config/autostart/
#   share/doc/horavell/manual/index.html            the manual that Help... opens
#   share/doc/horavell/copyright, changelog.gz      the licence and the package's history
#   share/polkit-1/rules.d/49-horavell.rules        the polkit rule that lets the group set the
#                                                   time without a password prompt
#   libexec/horavell/horavell-join-group            the helper that adds the user who runs it
#                                                   through pkexec to that group
# and the .deb's maintainer scripts make the group at install (packaging/debian).
if(NOT HORAVELL_PLATFORM STREQUAL "linux")
    return()
endif()

# The manual's folder is named after the program, not after the CMake project. GoogleTest's
# own include of GNUInstallDirs has already made an empty cache entry, so a plain variable
# carries the default; a value given on the command line still wins.
if(NOT CMAKE_INSTALL_DOCDIR)
    set(CMAKE_INSTALL_DOCDIR "share/doc/horavell")
endif()
include(GNUInstallDirs)

option(HORAVELL_INSTALL_POLKIT_RULE
       "Install the polkit rule that lets a group set the time without a password prompt" ON
)
set(HORAVELL_POLKIT_GROUP "horavell"
    CACHE STRING "The group whose members the polkit rule lets set the time without a prompt"
)
# polkit reads /usr/share/polkit-1/rules.d and /etc/polkit-1/rules.d only: an install under
# /usr/local needs /etc/polkit-1/rules.d here.
set(HORAVELL_POLKIT_RULES_DIR "${CMAKE_INSTALL_DATADIR}/polkit-1/rules.d"
    CACHE PATH "Where the polkit rule goes"
)

# The rules need the program's target, which app/ defines later: they are written once the
# top-level directory has been read.
function(horavell_install_rules)
    if(NOT TARGET horavell)
        return()
    endif()
    set(packaging "${PROJECT_SOURCE_DIR}/packaging")
    install(TARGETS horavell RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES "${packaging}/horavell.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES "${packaging}/horavell-autostart.desktop"
            DESTINATION ${CMAKE_INSTALL_DATADIR}/horavell/autostart RENAME horavell.desktop
    )
    install(FILES "${PROJECT_SOURCE_DIR}/docs/manual/index.html"
            DESTINATION ${CMAKE_INSTALL_DOCDIR}/manual
    )

    # The theme's icons, the one 32x32 image of the program's icon scaled without smoothing.
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(icon "${PROJECT_SOURCE_DIR}/assets/Horavell.ico")
    set(pngs)
    foreach(size 16 22 24 32 48 64 128 256)
        set(png "${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}/horavell.png")
        add_custom_command(
            OUTPUT "${png}"
            COMMAND ${CMAKE_COMMAND} -E make_directory
                    "${PROJECT_BINARY_DIR}/packaging/icons/${size}x${size}"
            COMMAND Python3::Interpreter "${packaging}/ico_to_png.py" "${icon}" "${png}" ${size}
            DEPENDS "${icon}" "${packaging}/ico_to_png.py"
            COMMENT "Drawing the program's icon at ${size}x${size} for the icon theme"
        )
        install(FILES "${png}"
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
        )
        list(APPEND pngs "${png}")
    endforeach()

    # The manual page and the package's change log, compressed as Debian keeps them (-n: no
    # name or time stamp in the archive, so that every build gives the same bytes).
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(gzipped)
    foreach(source horavell.1 changelog)
        set(gz "${PROJECT_BINARY_DIR}/packaging/${source}.gz")
        add_custom_command(
            OUTPUT "${gz}"
            COMMAND ${GZIP_PROGRAM} -9 -n -c "${packaging}/${source}" > "${gz}"
            DEPENDS "${packaging}/${source}"
            COMMENT "Compressing ${source}"
        )
        list(APPEND gzipped "${gz}")
    endforeach()
    add_custom_target(horavell_package_files ALL DEPENDS ${pngs} ${gzipped})
    install(FILES "${PROJECT_BINARY_DIR}/packaging/horavell.1.gz"
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
    )
    install(FILES "${PROJECT_BINARY_DIR}/packaging/changelog.gz" "${packaging}/copyright"
            DESTINATION ${CMAKE_INSTALL_DOCDIR}
    )

    if(HORAVELL_INSTALL_POLKIT_RULE)
        set(rule "${PROJECT_BINARY_DIR}/packaging/49-horavell.rules")
        configure_file("${packaging}/horavell-set-time.rules.in" "${rule}" @ONLY)
        install(FILES "${rule}" DESTINATION ${HORAVELL_POLKIT_RULES_DIR})
    endif()
    if(TARGET horavell-join-group)
        install(TARGETS horavell-join-group
                RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/horavell
        )
    endif()

    # The group: made at install, kept on remove, removed on purge.
    set(scripts)
    foreach(script postinst postrm)
        configure_file(
            "${packaging}/debian/${script}.in" "${PROJECT_BINARY_DIR}/packaging/debian/${script}"
            @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE
        )
        list(APPEND scripts "${PROJECT_BINARY_DIR}/packaging/debian/${script}")
    endforeach()
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${scripts}")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)

    set(CPACK_GENERATOR "DEB")
    set(CPACK_PACKAGE_NAME "horavell")
    set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
    set(CPACK_PACKAGE_VENDOR "Horavell")
    set(CPACK_PACKAGE_CONTACT "Horavell maintainers <maintainers@horavell.example>")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
        "keeps a steadily fast or slow PC clock right without network time"
    )
    string(
        CONCAT CPACK_PACKAGE_DESCRIPTION
               "Horavell adds or takes a chosen number of milliseconds from the system clock\n"
               "every 20 minutes, set on a slider or worked out from an observed drift. It sits\n"
               "in the notification area, shows the time in its window caption and sets the\n"
               "clock through systemd-timedated, which asks polkit whether the user may."
    )
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
    # The Qt 6 and libsystemd runtime libraries, as dpkg-shlibdeps finds them in the binary.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # addgroup makes the group at install; usermod (passwd) adds a user to it for the helper.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "adduser, passwd")
    # timedated sets the clock; xdg-open shows the manual; Qt's Wayland platform runs the program
    # on a Wayland desktop without XWayland (without it the program says so and ends).
    # pkexec runs the group helper.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd, polkitd, pkexec, xdg-utils, qt6-wayland")
    set(CPACK_STRIP_FILES ON)
    include(CPack)
endfunction()
cmake_language(DEFER CALL horavell_install_rules)
