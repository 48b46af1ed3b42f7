# `cmake --install`: the program where screensaver daemons look for their programs, its settings
# description for the daemon's dialog, a man page, a desktop entry (through a link on the PATH) to
# run it in a window of its own with its icon in the hicolor theme, and the AppStream metainfo.
include(GNUInstallDirs)

set(QUELLORIN_HACK_DIR "${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver" CACHE STRING
    "Where the program is installed, relative to the prefix")
set(QUELLORIN_HACK_CONFIG_DIR "${CMAKE_INSTALL_DATADIR}/xscreensaver/config" CACHE STRING
    "Where the daemon's settings description is installed, relative to the prefix")

install(TARGETS quellorin RUNTIME DESTINATION "${QUELLORIN_HACK_DIR}")
install(FILES "${CMAKE_SOURCE_DIR}/resources/xscreensaver/quellorin.xml"
        DESTINATION "${QUELLORIN_HACK_CONFIG_DIR}")
install(FILES "${CMAKE_SOURCE_DIR}/resources/xscreensaver/quellorin.6"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")
install(FILES "${CMAKE_SOURCE_DIR}/resources/xscreensaver/quellorin.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/resources/xscreensaver/org.example.quellorin.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# The icons are worldgen's (tools/worldgen/CMakeLists.txt lists the sizes).
foreach(size IN LISTS QUELLORIN_ICON_SIZES)
  install(FILES "${CMAKE_BINARY_DIR}/resources/world_bitmaps/icon_${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME quellorin.png)
endforeach()

# The desktop entry runs `quellorin`: a relative link in bin/ reaches the program in libexec/.
file(RELATIVE_PATH QUELLORIN_BIN_TO_HACK "/${CMAKE_INSTALL_BINDIR}" "/${QUELLORIN_HACK_DIR}/quellorin")
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK \"${QUELLORIN_BIN_TO_HACK}\" \"\${bin}/quellorin\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/quellorin -> ${QUELLORIN_BIN_TO_HACK}\")
")
