# Installation layout and packages.
#   Linux (Debian package, prefix /usr): bin/quillmart, share/quillmart/assets, the desktop entry, the icon and the
#   AppStream metadata. The program finds its assets at ../share/quillmart/assets from its own folder.
#   Windows (installer): quillmart.exe with assets/ beside it; windeployqt adds Qt (see docs/windows.md).
include(GNUInstallDirs)

# Installing (and CPack) takes what is built and does not build the whole tree (tests, benchmarks) first: the
# package holds only the program, and scripts/package builds just that.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(QUILLMART_APP_ID com.pennywell.Quillmart)
set(quillmart_linux ${PROJECT_SOURCE_DIR}/packaging/linux)

# The newest release in the AppStream metadata is the version being built.
file(READ ${quillmart_linux}/${QUILLMART_APP_ID}.metainfo.xml quillmart_metainfo)
string(REGEX MATCH "<release version=\"([^\"]+)\"" quillmart_release "${quillmart_metainfo}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "packaging/linux/${QUILLMART_APP_ID}.metainfo.xml: the first <release> is '${CMAKE_MATCH_1}', "
                        "the project version is ${PROJECT_VERSION}; add a <release> entry for it")
endif()

if(WIN32)
    # The program with the DLLs it links from outside Qt (QCoro, libsodium, libzip, SQLite, ...), found in the
    # compiler's folder (MSYS2) or QUILLMART_WINDOWS_DLL_DIRS; Windows' own DLLs stay out.
    get_filename_component(quillmart_compiler_bin ${CMAKE_CXX_COMPILER} DIRECTORY)
    set(QUILLMART_WINDOWS_DLL_DIRS ${quillmart_compiler_bin} CACHE STRING
        "Folders holding the DLLs the program links (besides Qt's, which windeployqt adds)")
    install(TARGETS quillmart RUNTIME DESTINATION .
            RUNTIME_DEPENDENCIES
                PRE_EXCLUDE_REGEXES "api-ms-.*" "ext-ms-.*" "^Qt6.*"
                POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*\\.dll"
                DIRECTORIES ${QUILLMART_WINDOWS_DLL_DIRS})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION assets)
    # Qt's DLLs and plugins (platform, SQLite driver, TLS, image formats) through windeployqt.
    qt_generate_deploy_app_script(TARGET quillmart OUTPUT_SCRIPT quillmart_deploy_script
                                  NO_UNSUPPORTED_PLATFORM_ERROR)
    install(SCRIPT ${quillmart_deploy_script})
else()
    install(TARGETS quillmart RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmart/assets)
    install(FILES ${quillmart_linux}/${QUILLMART_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${quillmart_linux}/${QUILLMART_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/images/pennywell.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME ${QUILLMART_APP_ID}.png)
endif()

set(QUILLMART_PACKAGE_MAINTAINER "Pennywell <quillmart@pennywell.example>" CACHE STRING
    "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME quillmart)
set(CPACK_PACKAGE_VENDOR Pennywell)
set(CPACK_PACKAGE_CONTACT ${QUILLMART_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Point-of-sale till for a shop counter")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillmart is the till at the shop counter: sales from a product grid or a barcode scanner, cash, card and "
    "pay-later payments, ESC/POS receipts and order tickets, refunds, and the day's close with a team summary. "
    "Sales are stored on the till first and uploaded to the back office in the background.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quillmart)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR NSIS)
    set(CPACK_NSIS_DISPLAY_NAME Quillmart)
    set(CPACK_NSIS_PACKAGE_NAME Quillmart)
    set(CPACK_NSIS_INSTALLED_ICON_NAME quillmart.exe)
    set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
    set(CPACK_PACKAGE_EXECUTABLES quillmart Quillmart)
    set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION misc)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.pennywell.example/quillmart")
    # The shared libraries the program links come from dpkg-shlibdeps; what Qt loads at run time as plugins (the
    # SQLite driver) is named here.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
    # The desktop's secure store keeps the back-office key; DejaVu draws the receipt preview.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, fonts-dejavu-core")
endif()

include(CPack)
