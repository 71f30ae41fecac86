# What `cmake --install` puts on a system: the program, and with
# HOKI_DESKTOP_DATA the files a desktop expects beside it: the launcher with
# its translated comment (from the program's own texts), hicolor icons
# rendered from the program's bunny painting, the AppStream metadata, the
# manual page and the upstream changelog. The Debian package (debian/rules)
# switches both options below on; the development build leaves them off.
include(GNUInstallDirs)

set(HOKI_PACKAGE_KIND "" CACHE STRING
  "Package kind the program reports (\"deb\" for the Debian package; empty: decided at run time)")
option(HOKI_DESKTOP_DATA "Build and install launcher, icons, metadata and manual page" OFF)

if(HOKI_PACKAGE_KIND)
  target_compile_definitions(hoki_core PRIVATE HOKI_PACKAGE_KIND="${HOKI_PACKAGE_KIND}")
endif()

install(TARGETS hoppelkiste RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(HOKI_DESKTOP_DATA)
  # The application id: the maker's host name reversed, then the product name.
  string(REGEX REPLACE "^[a-z]+://([^/]+).*$" "\\1" host "${HOKI_HOMEPAGE}")
  string(REPLACE "." ";" labels "${host}")
  list(REVERSE labels)
  list(JOIN labels "." HOKI_APP_ID)
  set(HOKI_APP_ID "${HOKI_APP_ID}.Hoppelkiste")

  set(data ${CMAKE_BINARY_DIR}/desktop)
  set(src ${CMAKE_SOURCE_DIR}/packaging)
  set(outputs "")

  add_custom_command(
    OUTPUT ${data}/${HOKI_APP_ID}.desktop
    COMMAND ${Python3_EXECUTABLE} ${src}/desktop_entry.py
            --texts ${CMAKE_SOURCE_DIR}/src/i18n/texts --languages ${CMAKE_SOURCE_DIR}/src/i18n/languages.txt
            --output ${data}/${HOKI_APP_ID}.desktop
    DEPENDS ${src}/desktop_entry.py ${CMAKE_SOURCE_DIR}/src/i18n/languages.txt ${HOKI_I18N_TEXTS}
    COMMENT "Writing the launcher with its translations"
    VERBATIM)
  list(APPEND outputs ${data}/${HOKI_APP_ID}.desktop)

  configure_file(${src}/metainfo.xml.in ${data}/${HOKI_APP_ID}.metainfo.xml @ONLY)

  set(HOKI_ICON_SIZES 16 22 24 32 48 64 128 256 512)
  foreach(size ${HOKI_ICON_SIZES})
    set(png ${data}/icons/${size}x${size}/hoppelkiste.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${data}/icons/${size}x${size}
      COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEO_DRIVER=dummy SDL_AUDIO_DRIVER=dummy
              $<TARGET_FILE:hoppelkiste> --render-icon ${png} ${size}
      DEPENDS hoppelkiste
      COMMENT "Rendering the ${size} px icon"
      VERBATIM)
    list(APPEND outputs ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(hoki_desktop_data ALL DEPENDS ${outputs})

  install(FILES ${data}/${HOKI_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${data}/${HOKI_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${src}/hoppelkiste.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
